// Seam quality as a listener hears it: files decoded by ffmpeg with gapless
// trimming on, SNR against the ideal audio, and the yardstick for the seam
// healer's re-encoded frames: a whole-file lame re-encode of the same ideal,
// measured in the same windows. Shared by the heal tests and the transient
// benchmark (bench/heal), which run splicora-cli as a user would.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli_run.h"

namespace splicora::heal_test {

using cli::test_support::quote;
using cli::test_support::runCli;
using cli::test_support::runShell;

constexpr int64_t kSpf = 1152;
// lame's encoder delay and the decoder's: an exported range's first sample
// (untrimmed) less this is where a gapless player plays it.
constexpr int64_t kLameSkip = 576 + 529;

// Interleaved stereo samples as ffmpeg plays the file.
inline std::vector<int16_t> decode(const std::string& path) {
    const auto r = runShell("ffmpeg -nostdin -loglevel error -i " + quote(path) +
                            " -ac 2 -f s16le - 2>/dev/null");
    std::vector<int16_t> s(r.out.size() / 2);
    std::memcpy(s.data(), r.out.data(), s.size() * 2);
    return s;
}

// The first number after "key": at or after from.
inline int64_t number(const std::string& json, const std::string& key, size_t from = 0) {
    const size_t at = json.find("\"" + key + "\":", from);
    return at == std::string::npos ? -1 : std::stoll(json.substr(at + key.size() + 3));
}

// SNR in dB of got against want over stereo sample frames [from, to), leaving
// out [skipFrom, skipTo).
inline double snr(const std::vector<int16_t>& want, const std::vector<int16_t>& got, int64_t from,
                  int64_t to, int64_t skipFrom = 0, int64_t skipTo = 0) {
    double s = 0, e = 0;
    for (int64_t i = std::max<int64_t>(from, 0) * 2;
         i < to * 2 && i < int64_t(want.size()) && i < int64_t(got.size()); ++i) {
        if (i >= skipFrom * 2 && i < skipTo * 2) continue;
        s += double(want[size_t(i)]) * want[size_t(i)];
        const double d = double(want[size_t(i)]) - got[size_t(i)];
        e += d * d;
    }
    return e == 0 ? 99 : 10 * std::log10(s / e);
}

// Drum-like stereo sound from ffmpeg into a 16-bit WAV: kicks (a falling
// sine), snares (noise bursts) and hi-hats (short clicks of noise) on a
// tempo of bpm, near silence between them; with tone, a quiet bass line
// under it as well.
inline bool makeDrums(const std::string& wav, double seconds, int bpm, bool tone) {
    const std::string beat = std::to_string(60.0 / bpm);
    const std::string half = std::to_string(30.0 / bpm), eighth = std::to_string(7.5 / bpm);
    const std::string kick = "0.6*sin(2*PI*(45+120*exp(-25*mod(t\\," + beat + ")))*mod(t\\," +
                             beat + "))*exp(-9*mod(t\\," + beat + "))";
    const auto noise = [&](int seed, const std::string& gain, const std::string& decay,
                           const std::string& period, const std::string& offset) {
        return gain + "*(2*random(" + std::to_string(seed) + ")-1)*exp(-" + decay + "*mod(t+" +
               offset + "\\," + period + "))";
    };
    const std::string bass = tone ? "+0.08*sin(2*PI*55*t)+0.05*sin(2*PI*110.5*t)" : "";
    const std::string left = kick + "+" + noise(0, "0.45", "28", beat, half) + "+" +
                             noise(1, "0.2", "180", eighth, "0") + bass;
    const std::string right = kick + "+" + noise(2, "0.4", "30", beat, half) + "+" +
                              noise(3, "0.22", "160", eighth, "0") + bass;
    return runShell("ffmpeg -nostdin -loglevel error -y -f lavfi -i " +
                    quote("aevalsrc=" + left + "|" + right + ":s=44100:d=" +
                          std::to_string(seconds)) +
                    " -c:a pcm_s16le " + quote(wav) + " 2>&1")
               .out.empty();
}

// The ideal audio (interleaved stereo) encoded whole by lame with options
// (as the source was), decoded again by ffmpeg: what re-encoding the whole
// file would give, sample for sample beside the ideal.
inline std::vector<int16_t> wholeFileReencode(const std::vector<int16_t>& ideal,
                                              const std::string& lameOptions,
                                              const std::filesystem::path& dir) {
    const std::string raw = (dir / "ideal.raw").string(), mp3 = (dir / "whole.mp3").string();
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(ideal.data()), std::streamsize(ideal.size() * 2));
    if (runShell("ffmpeg -nostdin -loglevel error -f s16le -ar 44100 -ac 2 -i " + quote(raw) +
                 " -f wav - | lame --quiet " + lameOptions + " - " + quote(mp3))
            .exitCode() != 0)
        return {};
    std::vector<int16_t> out = decode(mp3);
    std::filesystem::remove(raw);
    std::filesystem::remove(mp3);
    return out;
}

// One seam's window: 4 frames each side of sample frame at, leaving out
// [skipFrom, skipTo) (a join's overlap).
struct Window {
    int64_t at = 0;
    int64_t skipFrom = 0, skipTo = 0;
};

// The edit's output and the whole-file re-encode against the ideal, per seam.
struct SeamFigures {
    std::vector<double> ours, whole;
};

inline SeamFigures seamFigures(const std::vector<int16_t>& ideal, const std::vector<int16_t>& got,
                               const std::vector<int16_t>& whole,
                               const std::vector<Window>& windows) {
    SeamFigures f;
    for (const Window& w : windows) {
        f.ours.push_back(snr(ideal, got, w.at - 4 * kSpf, w.at + 4 * kSpf, w.skipFrom, w.skipTo));
        f.whole.push_back(snr(ideal, whole, w.at - 4 * kSpf, w.at + 4 * kSpf, w.skipFrom, w.skipTo));
    }
    return f;
}

// An edit through splicora-cli in dir on drum-like files, its ideal audio and
// seam windows; lameOptions made the source files and make the whole-file
// re-encode.
struct TransientCase {
    std::string name;
    std::string lameOptions;
    enum class Edit { Delete, Join, Reencode, FromWav } edit;
};

inline void PrintTo(const TransientCase& c, std::ostream* os) { *os << c.name; }

struct Measured {
    std::string error;  // what failed, when something did
    SeamFigures figures;
};

// Runs splicora-cli with args, its stderr into dir/err.
inline cli::test_support::Outcome cliIn(const std::filesystem::path& dir,
                                        const std::vector<std::string>& args) {
    return runCli(args, (dir / "err").string());
}

// Makes the sources (drums.mp3: 4.5 s at 120 bpm; for a join other.mp3: 3 s
// at 100 bpm with a bass line) in dir, edits them and measures the seams.
inline Measured measureTransients(const TransientCase& c, const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    Measured m;
    fs::create_directories(dir);
    const auto at = [&](const std::string& name) { return (dir / name).string(); };
    const auto lame = [&](const std::string& wav, const std::string& mp3) {
        return runShell("lame --quiet " + c.lameOptions + " " + quote(at(wav)) + " " +
                        quote(at(mp3)))
                   .exitCode() == 0;
    };
    using Edit = TransientCase::Edit;
    if (!makeDrums(at("drums.wav"), 4.5, 120, false) || !lame("drums.wav", "drums.mp3") ||
        (c.edit == Edit::Join &&
         (!makeDrums(at("other.wav"), 3, 100, true) || !lame("other.wav", "other.mp3")))) {
        m.error = "making the sources failed";
        return m;
    }
    const std::vector<int16_t> source = decode(at("drums.mp3"));
    std::vector<int16_t> ideal;
    std::vector<Window> windows;
    std::string out;
    if (c.edit == Edit::Delete) {
        // Two ranges; the seams fall near hits and between them.
        const auto r = cliIn(dir, {"delete", at("drums.mp3"), "1.1", "1.6", "3.27", "4.0",
                                   "--crossfade", "0", "--json"});
        if (r.code != 0) {
            m.error = r.err;
            return m;
        }
        out = at("drums-del.mp3");
        int64_t kept = 0;
        for (size_t from = r.out.find("\"removed\"");;) {
            const size_t item = r.out.find("\"first_sample\"", from);
            if (item == std::string::npos || item > r.out.find("\"seams\"")) break;
            const int64_t first = number(r.out, "first_sample", item);
            ideal.insert(ideal.end(), source.begin() + kept * 2, source.begin() + first * 2);
            windows.push_back({int64_t(ideal.size() / 2)});
            kept = first + number(r.out, "samples", item);
            from = item + 1;
        }
        ideal.insert(ideal.end(), source.begin() + kept * 2, source.end());
    } else if (c.edit == Edit::Join) {
        out = at("joined.mp3");
        const auto r = cliIn(dir, {"join", at("drums.mp3"), at("other.mp3"), "-o", out,
                                   "--crossfade", "0", "--json"});
        if (r.code != 0) {
            m.error = r.err;
            return m;
        }
        const std::vector<int16_t> b = decode(at("other.mp3"));
        const int64_t overlap = number(r.out, "overlap_samples"), na = int64_t(source.size() / 2);
        ideal = source;
        ideal.insert(ideal.end(), b.begin() + overlap * 2, b.end());
        windows.push_back({na, na - overlap, na});
    } else {
        // 2.0 s to 3.0 s exported, lowered by 6 dB and written back: the
        // ideal is the source with the edit as decoded in the range.
        const auto e = cliIn(dir, {"export", at("drums.mp3"), "2.0", "3.0", "--json"});
        if (e.code != 0) {
            m.error = e.err;
            return m;
        }
        const int64_t first = number(e.out, "first_sample") - kLameSkip;
        const int64_t n = number(e.out, "samples");
        std::string record;
        for (const auto& f : fs::directory_iterator(dir))
            if (f.path().extension() == ".ini") record = f.path().string();
        const std::string wav = record.substr(0, record.size() - 4) + ".wav";
        const std::string edited = record.substr(0, record.size() - 4) +
                                   (c.edit == Edit::Reencode ? ".mp3" : "-6dB.wav");
        std::string make = "ffmpeg -nostdin -loglevel error -y -i " + quote(wav) +
                           " -af volume=-6dB -c:a pcm_s16le ";
        make += c.edit == Edit::Reencode
                    ? "-f wav - | lame --quiet " + c.lameOptions + " - " + quote(edited)
                    : quote(edited);
        if (runShell(make).exitCode() != 0) {
            m.error = "making the edit failed";
            return m;
        }
        std::vector<std::string> args{"splice", record};
        if (c.edit == Edit::Reencode) {
            args.insert(args.end(), {"--reencode", "--crossfade", "0"});
        } else {
            args.insert(args.end(), {edited, "--from-wav"});
        }
        const auto r = cliIn(dir, args);
        if (r.code != 0) {
            m.error = r.err;
            return m;
        }
        out = at("drums-rep.mp3");
        const std::vector<int16_t> edit = decode(edited);
        ideal = source;
        std::copy_n(edit.begin(), std::min<size_t>(edit.size(), size_t(n) * 2),
                    ideal.begin() + first * 2);
        windows = {{first}, {first + n}};
    }
    const std::vector<int16_t> got = decode(out);
    if (got.size() != ideal.size()) {
        m.error = "the output plays " + std::to_string(got.size() / 2) + " samples, not " +
                  std::to_string(ideal.size() / 2);
        return m;
    }
    const std::vector<int16_t> whole = wholeFileReencode(ideal, c.lameOptions, dir);
    if (whole.size() != ideal.size()) {
        m.error = "the whole-file re-encode failed";
        return m;
    }
    m.figures = seamFigures(ideal, got, whole, windows);
    return m;
}

}  // namespace splicora::heal_test
