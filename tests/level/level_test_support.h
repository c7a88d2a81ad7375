// The level tests' folder, fixtures and measurements: each test copies the
// files it needs into a folder of its own, runs splicora-cli on them and
// decodes the results with ffmpeg, as a listener's player would.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "cli_run.h"
#include "file_io.h"
#include "stream.h"

namespace splicora::level::test_support {

using cli::test_support::Outcome;
using cli::test_support::quote;
using cli::test_support::readFile;
using cli::test_support::runCli;
using cli::test_support::runShell;

// Interleaved stereo 16-bit samples, as ffmpeg decodes a file.
inline std::vector<int16_t> decode(const std::string& path) {
    const auto r = runShell("ffmpeg -nostdin -v error -i " + quote(path) + " -f s16le -ac 2 -");
    std::vector<int16_t> pcm(r.out.size() / 2);
    std::memcpy(pcm.data(), r.out.data(), pcm.size() * 2);
    return pcm;
}

// Decoder errors ffmpeg reports, frame CRCs checked.
inline std::string decodeErrors(const std::string& path) {
    return runShell("ffmpeg -nostdin -v error -err_detect crccheck -i " + quote(path) +
                    " -f null - 2>&1")
        .out;
}

// The file's stream model, as the level commands see it.
inline stream::Stream framesOf(const std::string& path) {
    auto read = stream::readStream(path);
    EXPECT_TRUE(read.stream) << path << ": " << read.error.message;
    return read.stream ? std::move(*read.stream) : stream::Stream{};
}

// The stereo sample range [begin, end) of the decode where frames first..last
// (frame numbers as the commands count them, the header frame first) are
// heard, narrowed by margin frames at each end; a negative margin widens it.
struct SampleRange {
    int64_t begin = 0, end = 0;
};
inline SampleRange heardRange(const stream::Stream& s, int64_t first, int64_t last, int margin) {
    const int spf = s.samplesPerFrame();
    const int64_t audioFirst = first - 1 - s.firstAudioFrame();  // from 0 over the audio frames
    const int64_t audioLast = last - 1 - s.firstAudioFrame();
    return {std::max<int64_t>((audioFirst + margin) * spf - s.playerSkip(), 0),
            std::max<int64_t>((audioLast + 1 - margin) * spf - s.playerSkip(), 0)};
}

// 10 log10 of the energy of want over that of got - want, on stereo samples [begin, end).
inline double snrDb(const std::vector<int16_t>& got, const std::vector<double>& want,
                    SampleRange r) {
    double signal = 0, noise = 0;
    for (int64_t i = r.begin * 2; i < r.end * 2; ++i) {
        const auto k = static_cast<size_t>(i);
        signal += want[k] * want[k];
        noise += (got[k] - want[k]) * (got[k] - want[k]);
    }
    return 10 * std::log10(signal / std::max(noise, 1e-9));
}

// RMS level of got against src over stereo samples [begin, end), in dB.
inline double relativeDb(const std::vector<int16_t>& got, const std::vector<int16_t>& src,
                         int64_t begin, int64_t end) {
    double a = 0, b = 0;
    for (int64_t i = begin * 2; i < end * 2; ++i) {
        const auto k = static_cast<size_t>(i);
        a += double(got[k]) * got[k];
        b += double(src[k]) * src[k];
    }
    return 10 * std::log10(std::max(a, 1e-9) / std::max(b, 1e-9));
}

inline bool sameSamples(const std::vector<int16_t>& a, const std::vector<int16_t>& b, int64_t begin,
                        int64_t end) {
    return std::equal(a.begin() + begin * 2, a.begin() + end * 2, b.begin() + begin * 2);
}

class LevelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* fixtures = std::getenv("SPLICORA_LEVEL_FIXTURE_DIR");
        if (!fixtures) GTEST_SKIP() << "SPLICORA_LEVEL_FIXTURE_DIR not set";
        m_fixtures = fixtures;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_name = "splicora-level-" + std::to_string(::getpid()) + "-" + info->name();
        for (char& c : m_name)
            if (c == '/') c = '_';
        m_dir = std::filesystem::temp_directory_path() / m_name;
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override {
        if (m_dir.empty()) return;
        std::filesystem::remove_all(m_dir);
        std::filesystem::remove(errFile());
    }
    std::string errFile() const { return m_dir.string() + ".err"; }
    Outcome cli(const std::vector<std::string>& args) { return runCli(args, errFile()); }
    std::string copyFixture(const std::string& name) {
        const std::filesystem::path to = m_dir / name;
        std::filesystem::copy_file(m_fixtures / name, to);
        return to.string();
    }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(m_dir))
            out.insert(e.path().filename().string());
        return out;
    }
    std::string fixtureBytes(const std::string& name) const { return readFile(m_fixtures / name); }

    // Files whose frames sit among other bytes, by name: a leading ID3v2 tag,
    // zero bytes in front, junk between frames and a trailing ID3v1 tag, a
    // last frame cut off; and a plain file with frame CRCs.
    std::vector<std::pair<std::string, std::string>> awkwardFiles() const {
        const std::string lame = fixtureBytes("lame.mp3"), vbr = fixtureBytes("lame_vbr.mp3");
        std::string id3v1(128, '\0');
        id3v1.replace(0, 8, "TAGTitle");
        return {
            {"lame_crc.mp3", fixtureBytes("lame_crc.mp3")},
            {"ffmpeg.mp3", fixtureBytes("ffmpeg.mp3")},
            {"mpeg2.mp3", std::string(1000, '\0') + fixtureBytes("mpeg2.mp3")},
            {"junk.mp3", lame.substr(0, 40000) + std::string(333, 'x') + lame.substr(40000) + id3v1},
            {"cutoff.mp3", vbr.substr(0, vbr.size() - 100)},
            {"straddle1.mp3", straddling(1)},
            {"straddle3.mp3", straddling(3)},
        };
    }

    // A CBR stream longer than the frame walk's first chunk, with zero bytes
    // between two frames so that the later one's header begins `before` (1 to
    // 3) bytes before that chunk ends: the walk learns of it with the next chunk.
    std::string straddling(int64_t before) const {
        const std::string lame = fixtureBytes("lame.mp3");
        const stream::Stream one = framesOf((m_fixtures / "lame.mp3").string());
        const std::string audio = lame.substr(one.offset(1), one.framesEnd() - one.offset(1));
        const std::string body = lame.substr(0, one.framesEnd()) + audio + audio + audio;
        const std::filesystem::path scratch = m_dir / "straddle.tmp";
        std::ofstream(scratch, std::ios::binary) << body;
        const stream::Stream s = framesOf(scratch.string());
        std::filesystem::remove(scratch);
        const auto end = static_cast<int64_t>(s.offset(0) + stream::kWalkChunkBytes);
        int64_t k = s.frameCount() - 1;
        while (k > 0 && static_cast<int64_t>(s.offset(k)) > end - before) --k;
        const auto at = static_cast<size_t>(s.offset(k));
        return body.substr(0, at) + std::string(size_t(end - before) - at, '\0') + body.substr(at);
    }

    std::filesystem::path m_fixtures, m_dir;
    std::string m_name;
};

}  // namespace splicora::level::test_support
