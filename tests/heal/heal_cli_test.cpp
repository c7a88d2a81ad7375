// splicora-cli delete and join on lame and twolame files, decoded by ffmpeg
// with gapless trimming on: exact lengths, untouched audio away from the
// seams, healed seams, a header frame that counts the output; and the
// refusals, which write nothing and leave no temporary file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <set>

#include "cli_run.h"
#include "seam_quality.h"
#include "stream.h"

namespace fs = std::filesystem;
using splicora::cli::test_support::quote;
using splicora::cli::test_support::runCli;
using splicora::cli::test_support::runShell;

namespace {

using splicora::heal_test::decode;
using splicora::heal_test::kSpf;
using splicora::heal_test::number;
using splicora::heal_test::snr;

// The string after "key": (one without escapes).
std::string text(const std::string& json, const std::string& key) {
    const size_t at = json.find("\"" + key + "\":\"") + key.size() + 4;
    return json.substr(at, json.find('"', at) - at);
}

// The largest difference over sample frames [from, to), both sides present.
int maxDiff(const std::vector<int16_t>& a, int64_t aFrom, const std::vector<int16_t>& b,
            int64_t bFrom, int64_t count) {
    int worst = 0;
    for (int64_t i = 0; i < count * 2; ++i)
        worst = std::max(worst, std::abs(a[size_t(aFrom * 2 + i)] - b[size_t(bFrom * 2 + i)]));
    return worst;
}

// Every output's header frame counts its frames, and its delay and padding
// leave exactly the decoded length.
void expectHeaderCounts(const std::string& path, int64_t decodedFrames) {
    const auto read = splicora::stream::readStream(path);
    ASSERT_TRUE(read.stream);
    const auto& s = *read.stream;
    ASSERT_TRUE(s.hasHeaderFrame() && s.headerFrame()->frames);
    EXPECT_EQ(int64_t(*s.headerFrame()->frames), s.audioFrames());
    EXPECT_TRUE(s.headerFrame()->tag && s.headerFrame()->tag->tagCrcValid);
    EXPECT_EQ(s.gaplessSamples(), decodedFrames);
}

class HealTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* fixtures = std::getenv("SPLICORA_HEAL_FIXTURE_DIR");
        if (!fixtures) GTEST_SKIP() << "SPLICORA_HEAL_FIXTURE_DIR not set";
        m_fixtures = fixtures;
        m_dir = fs::temp_directory_path() / ("splicora-heal-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        for (const char* f :
             {"cbr.mp3", "vbr.mp3", "other.mp3", "rate22.mp3", "l2.mp2", "chapters.mp3"})
            fs::copy_file(m_fixtures / f, m_dir / f);
    }
    void TearDown() override {
        if (!m_dir.empty()) fs::remove_all(m_dir);
        fs::remove(m_dir.string() + ".err");
    }
    std::string at(const std::string& name) { return (m_dir / name).string(); }
    splicora::cli::test_support::Outcome cli(const std::vector<std::string>& args) {
        return runCli(args, m_dir.string() + ".err");
    }
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(m_dir)) out.insert(e.path().filename().string());
        return out;
    }
    // Exports START..END of cbr.mp3 (the record and the audio file named stem),
    // lowers the audio by 6 dB, encodes it with lame beside the record as the
    // edited cut, and writes it back re-encoded: the splice's JSON.
    std::string spliceLowered(const std::string& start, const std::string& end,
                              const std::string& stem) {
        const auto e = cli({"export", at("cbr.mp3"), start, end, "--json"});
        EXPECT_EQ(e.code, 0) << e.err;
        const std::string record = at(stem + ".ini");
        EXPECT_TRUE(fs::exists(record)) << e.out;
        EXPECT_EQ(runShell("ffmpeg -nostdin -loglevel error -i " + quote(at(stem + ".wav")) +
                           " -af volume=-6dB -f wav - | lame --quiet -b 128 - " +
                           quote(at(stem + ".mp3")))
                      .exitCode(),
                  0);
        const auto r = cli({"splice", record, "--reencode", "--json"});
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out;
    }
    fs::path m_fixtures, m_dir;
};

struct DeleteCase {
    const char* name;
    const char* file;
    std::vector<std::string> ranges;
};
void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }

class HealDelete : public HealTest, public ::testing::WithParamInterface<DeleteCase> {};

// Butt joined: exactly the source without the removed samples, equal away
// from the seams, at least 15 dB at each seam against the ideal.
TEST_P(HealDelete, PlaysTheSourceWithoutTheRanges) {
    const DeleteCase& c = GetParam();
    std::vector<std::string> args{"delete", at(c.file)};
    args.insert(args.end(), c.ranges.begin(), c.ranges.end());
    args.insert(args.end(), {"--crossfade", "0", "--json"});
    const auto r = cli(args);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string ext = fs::path(c.file).extension().string();
    const std::string out = at(fs::path(c.file).stem().string() + "-del" + ext);
    ASSERT_TRUE(fs::exists(out)) << r.out;

    const std::vector<int16_t> source = decode(at(c.file)), got = decode(out);
    std::vector<int16_t> ideal;
    std::vector<int64_t> seams;
    int64_t kept = 0;
    for (size_t from = r.out.find("\"removed\""); ;) {
        const size_t item = r.out.find("\"first_sample\"", from);
        if (item == std::string::npos || item > r.out.find("\"seams\"")) break;
        const int64_t first = number(r.out, "first_sample", item), n = number(r.out, "samples", item);
        ideal.insert(ideal.end(), source.begin() + kept * 2, source.begin() + first * 2);
        seams.push_back(int64_t(ideal.size() / 2));
        kept = first + n;
        from = item + 1;
    }
    ideal.insert(ideal.end(), source.begin() + kept * 2, source.end());
    ASSERT_EQ(seams.size(), c.ranges.size() / 2);
    ASSERT_EQ(got.size(), ideal.size());
    EXPECT_EQ(number(r.out, "samples"), int64_t(got.size() / 2));
    if (ext == ".mp3") expectHeaderCounts(out, int64_t(got.size() / 2));

    int64_t from = 0;
    for (const int64_t seam : seams) {
        SCOPED_TRACE("seam at " + std::to_string(seam));
        EXPECT_LE(maxDiff(ideal, from, got, from, seam - 8 * kSpf - from), 1);
        EXPECT_GE(snr(ideal, got, seam - 4 * kSpf, seam + 4 * kSpf), 15.0);
        from = seam + 8 * kSpf;
    }
    EXPECT_LE(maxDiff(ideal, from, got, from, int64_t(got.size() / 2) - from), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HealDelete,
    ::testing::Values(DeleteCase{"cbr_one_range", "cbr.mp3", {"2.0", "2.5"}},
                      DeleteCase{"vbr_two_ranges", "vbr.mp3", {"1.0", "1.5", "3.2", "4.0"}},
                      DeleteCase{"layer2", "l2.mp2", {"60", "90"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two lame files back to back: the inputs' samples less the reported
// overlap, each input unchanged away from the seam, no click at it.
TEST_F(HealTest, JoinPlaysBothInputsLessTheOverlap) {
    const auto r = cli({"join", at("cbr.mp3"), at("other.mp3"), "-o", at("joined.mp3"), "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<int16_t> a = decode(at("cbr.mp3")), b = decode(at("other.mp3")),
                               got = decode(at("joined.mp3"));
    const int64_t overlap = number(r.out, "overlap_samples");
    ASSERT_GE(overlap, 0);
    ASSERT_LT(overlap, kSpf);
    const int64_t na = int64_t(a.size() / 2), nb = int64_t(b.size() / 2);
    ASSERT_EQ(int64_t(got.size() / 2), na + nb - overlap);
    EXPECT_EQ(number(r.out, "samples"), na + nb - overlap);
    expectHeaderCounts(at("joined.mp3"), na + nb - overlap);
    EXPECT_LE(maxDiff(a, 0, got, 0, na - 8 * kSpf), 1);
    EXPECT_LE(maxDiff(b, 8 * kSpf, got, na - overlap + 8 * kSpf, nb - 8 * kSpf), 1);

    std::vector<int16_t> ideal(a);
    ideal.insert(ideal.end(), b.begin() + overlap * 2, b.end());
    EXPECT_GE(snr(ideal, got, na - 4 * kSpf, na + 4 * kSpf, na - overlap, na), 15.0);
    const auto step = [](const std::vector<int16_t>& s, int64_t from, int64_t to) {
        int worst = 0;
        for (int64_t i = std::max<int64_t>(from, 1) * 2; i < to * 2 && i < int64_t(s.size()); ++i)
            worst = std::max(worst, std::abs(s[size_t(i)] - s[size_t(i - 2)]));
        return worst;
    };
    const int ends = std::max(step(a, na - 2 * kSpf, na), step(b, 0, 2 * kSpf));
    EXPECT_LE(step(got, na - 2 * kSpf, na + 2 * kSpf), ends * 3 / 2);
}

// An edited cut written back as audio: the source's length and size, the
// same audio outside the range, both seams at least min(15 dB, the range's
// own SNR - 3 dB). The edits: an exported range lowered by 6 dB and encoded
// by lame, and the cut file itself, whose first frame borrows bytes from the
// source's frames before it (decoded alone, its first frames were silent).
struct ReencodeCase {
    const char* name;
    bool lowered;  // exported, lowered by 6 dB, encoded by lame; else the cut as it is
};
void PrintTo(const ReencodeCase& c, std::ostream* os) { *os << c.name; }

class HealReencode : public HealTest, public ::testing::WithParamInterface<ReencodeCase> {};

TEST_P(HealReencode, WritesTheEditBackInPlace) {
    const ReencodeCase& c = GetParam();
    std::string json;
    if (c.lowered) {
        json = spliceLowered("2.0", "3.0", "cbr-(79-117)");
    } else {
        const auto e = cli({"cut", at("cbr.mp3"), "2.0", "3.0"});
        ASSERT_EQ(e.code, 0) << e.err;
        const auto r = cli({"splice", at("cbr-(79-117).ini"), "--reencode", "--json"});
        ASSERT_EQ(r.code, 0) << r.err;
        json = r.out;
    }
    EXPECT_EQ(number(json, "samples_added"), 0);
    const std::string out = at("cbr-rep.mp3");
    EXPECT_EQ(fs::file_size(out), fs::file_size(at("cbr.mp3")));
    const std::vector<int16_t> source = decode(at("cbr.mp3")), got = decode(out);
    ASSERT_EQ(got.size(), source.size());
    expectHeaderCounts(out, int64_t(got.size() / 2));
    // Frames 79..117 (the Info frame is frame 1): audio frames 77..115.
    const int64_t a = 77 * kSpf - 1105, b = 116 * kSpf - 1105;
    const double gain = c.lowered ? 0.501 : 1.0;
    std::vector<int16_t> ideal(source);
    for (int64_t i = a * 2; i < b * 2; ++i) ideal[size_t(i)] = int16_t(std::lround(ideal[size_t(i)] * gain));
    EXPECT_LE(maxDiff(source, 0, got, 0, a - 8 * kSpf), 1);
    const int64_t n = int64_t(got.size() / 2);
    EXPECT_LE(maxDiff(source, b + 8 * kSpf, got, b + 8 * kSpf, n - b - 8 * kSpf), 1);
    const double inRange = snr(ideal, got, a, b);
    const double floor = std::min(15.0, inRange - 3);
    EXPECT_GE(snr(ideal, got, a - 4 * kSpf, a + 4 * kSpf), floor);
    EXPECT_GE(snr(ideal, got, b - 4 * kSpf, b + 4 * kSpf), floor);
}

INSTANTIATE_TEST_SUITE_P(Cases, HealReencode,
                         ::testing::Values(ReencodeCase{"lowered_by_lame", true},
                                           ReencodeCase{"cut_as_it_is", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The ffmpeg filter that makes an edit of another length from an exported
// WAV: 1.5 s cut out of its middle, or its first 1.5 s played twice.
constexpr const char* kCutOut =
    "[0]asplit[x][y];[x]atrim=end_sample=22050[a];[y]atrim=start_sample=88200,asetpts=N/SR/TB[b];"
    "[a][b]concat=n=2:v=0:a=1";
constexpr const char* kPlayedTwice =
    "[0]asplit[x][y];[x]atrim=end_sample=66150[a];[y]asetpts=N/SR/TB[b];[a][b]concat=n=2:v=0:a=1";

struct LengthCase {
    const char* name;
    const char* file;
    const char* filter;  // of the edit
    int64_t delay;       // samples ffmpeg trims from the file's start
};
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class HealLength : public HealTest, public ::testing::WithParamInterface<LengthCase> {};

// A WAV of another length grows or shrinks the range by whole frames: the
// output plays the head, the WAV from the range's first sample on, the
// source's audio before the tail to fill the last frame, and the tail; the
// header counts it and samples_added says by how much it changed.
TEST_P(HealLength, FromWavGrowsOrShrinksTheRange) {
    const LengthCase& c = GetParam();
    const std::string stem = fs::path(c.file).stem().string(), ext = fs::path(c.file).extension();
    const auto e = cli({"export", at(c.file), "1.0", "4.0", "--json"});
    ASSERT_EQ(e.code, 0) << e.err;
    const std::string edited = at("edited.wav");
    ASSERT_EQ(runShell("ffmpeg -nostdin -loglevel error -i " + quote(text(e.out, "wav_path")) +
                       " -filter_complex " + quote(c.filter) + " -c:a pcm_s16le " + quote(edited))
                  .exitCode(),
              0);
    const auto r = cli({"splice", text(e.out, "record_path"), "--from-wav", edited, "--json"});
    ASSERT_EQ(r.code, 0) << r.err;

    const std::vector<int16_t> source = decode(at(c.file)), wav = decode(edited),
                               got = decode(at(stem + "-rep" + ext));
    const int64_t n = int64_t(source.size() / 2), length = int64_t(wav.size() / 2);
    const int64_t range = number(e.out, "samples"), a = number(e.out, "first_sample") - c.delay;
    const int64_t added = number(r.out, "samples_added");
    EXPECT_EQ(added, ((length + kSpf - 1) / kSpf - range / kSpf) * kSpf);
    ASSERT_EQ(int64_t(got.size() / 2), n + added);
    if (ext == ".mp3") expectHeaderCounts(at(stem + "-rep" + ext), n + added);
    EXPECT_NE(r.out.find("範囲の長さが変わりました: " + std::string(added > 0 ? "+" : "") +
                         std::to_string(added) + "サンプル"),
              std::string::npos)
        << r.out;

    // The head, the WAV, the source's last samples before the tail, the tail.
    const int64_t fill = range + added - length, b = a + range;
    std::vector<int16_t> ideal(source.begin(), source.begin() + a * 2);
    ideal.insert(ideal.end(), wav.begin(), wav.end());
    ideal.insert(ideal.end(), source.begin() + (b - fill) * 2, source.end());
    const int64_t end = a + length;  // of the WAV in the output
    EXPECT_LE(maxDiff(ideal, 0, got, 0, a - 8 * kSpf), 1);
    EXPECT_LE(maxDiff(ideal, end + fill + 8 * kSpf, got, end + fill + 8 * kSpf,
                      n + added - end - fill - 8 * kSpf),
              1);
    // Sample-exact: the WAV shifted by one sample gives about 10 dB.
    const double inRange = snr(ideal, got, a, end);
    EXPECT_GE(inRange, 14.0);
    const double floor = std::min(15.0, inRange - 3);
    EXPECT_GE(snr(ideal, got, a - 4 * kSpf, a + 4 * kSpf), floor);
    // The 5 ms in which the WAV fades into the source's audio are left out.
    EXPECT_GE(snr(ideal, got, end - 4 * kSpf, end + 4 * kSpf, end - 220, end), floor);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HealLength,
    ::testing::Values(LengthCase{"shorter", "cbr.mp3", kCutOut, 1105},
                      LengthCase{"longer", "cbr.mp3", kPlayedTwice, 1105},
                      LengthCase{"layer2_longer", "l2.mp2", kPlayedTwice, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The chapters after a replaced range move by the samples added; in a range
// that shrank, a chapter wholly in the part it lost goes, and the times
// there move to its new end.
TEST_F(HealTest, SpliceMovesTheChapters) {
    // Frames 22-98: audio frames 20-96, gapless samples 21935 to 110639
    // (497 to 2508 ms), across the three chapters.
    const auto e = cli({"export", at("chapters.mp3"), "0.5", "2.5"});
    ASSERT_EQ(e.code, 0) << e.err;
    const std::string record = at("chapters-(22-98).ini"), wav = at("chapters-(22-98).wav");
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string edit;  // the ffmpeg options that make the edit from the WAV
        std::string chapters;
    } cases[] = {
        // 0.4 s: 16 frames, the range ends at 915 ms; 70272 samples fewer.
        {"--from-wav, shrunk past the advert",
         {"splice", record, "--from-wav", at("short.wav")},
         "-af atrim=end_sample=17640 " + quote(at("short.wav")),
         "0,915,Intro\n915,4406,Main\n"},
        // 1.5 s of silence more: 58 frames, 66816 samples more.
        {"--reencode, grown",
         {"splice", record, "--reencode"},
         "-af apad=pad_len=66150 -f wav - | lame --quiet -b 128 - " + quote(at("chapters-(22-98).mp3")),
         "0,1000,Intro\n1000,2000,Advert\n2000,7515,Main\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(at("chapters-rep.mp3"));
        ASSERT_EQ(runShell("ffmpeg -nostdin -loglevel error -i " + quote(wav) + " " + c.edit).exitCode(), 0);
        const auto r = cli(c.args);
        ASSERT_EQ(r.code, 0) << r.err;
        const auto probe = runShell("ffprobe -v error -show_chapters -of csv=p=0 -show_entries "
                                    "chapter=start,end:chapter_tags=title " +
                                    quote(at("chapters-rep.mp3")));
        EXPECT_EQ(probe.out, c.chapters);
    }
}

// Every audio frame exported (frame 1 is the Info frame): the output plays
// the edit throughout, not the source, though no seam joins it to anything.
TEST_F(HealTest, SpliceReencodeOfTheWholeAudioWritesTheEdit) {
    spliceLowered("2", "232", "cbr-(2-232)");
    const std::vector<int16_t> source = decode(at("cbr.mp3")), got = decode(at("cbr-rep.mp3"));
    ASSERT_GE(got.size(), source.size());
    std::vector<int16_t> ideal(source);
    for (int16_t& s : ideal) s = int16_t(std::lround(s * 0.501));
    EXPECT_GE(snr(ideal, got, 0, int64_t(source.size() / 2)), 15);
}

// The chapters move with the audio; the one inside the removed range goes.
TEST_F(HealTest, DeleteMovesTheChapters) {
    const auto r = cli({"delete", at("chapters.mp3"), "0.99", "2.01", "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto probe = runShell("ffprobe -v error -show_chapters -of csv=p=0 -show_entries "
                                "chapter=start,end:chapter_tags=title " +
                                quote(at("chapters-del.mp3")));
    // Intro keeps 0 to the range's start, Main starts there; the advert is gone.
    const int64_t cut = number(r.out, "first_sample") * 1000 / 44100;
    const int64_t removed = number(r.out, "samples", r.out.find("\"removed\""));
    const int64_t end = (6 * 44100 - removed) * 1000 / 44100;
    EXPECT_EQ(probe.out, "0," + std::to_string(cut) + ",Intro\n" + std::to_string(cut) + "," +
                             std::to_string(end) + ",Main\n");
}

// On drum-like material the re-encoded frames at a seam are about as good
// as a whole-file lame re-encode of the same audio (measured: no worse than
// 0.9 dB below it here). Before, the join of two VBR files trailed by 7.7
// dB, the write-back at 192 kb/s by 4.2 dB and the import by 2.1 dB.
class HealTransients : public HealTest,
                       public ::testing::WithParamInterface<splicora::heal_test::TransientCase> {};

TEST_P(HealTransients, SeamsAsGoodAsAWholeFileReencode) {
    const auto m = splicora::heal_test::measureTransients(GetParam(), m_dir / "drums");
    ASSERT_EQ(m.error, "");
    ASSERT_FALSE(m.figures.ours.empty());
    for (size_t i = 0; i < m.figures.ours.size(); ++i)
        EXPECT_GE(m.figures.ours[i], m.figures.whole[i] - 1.5) << "seam " << i + 1;
}

using Edit = splicora::heal_test::TransientCase::Edit;
INSTANTIATE_TEST_SUITE_P(
    Cases, HealTransients,
    ::testing::Values(splicora::heal_test::TransientCase{"join_vbr", "-V2", Edit::Join},
                      splicora::heal_test::TransientCase{"reencode_192", "-b 192", Edit::Reencode},
                      splicora::heal_test::TransientCase{"from_wav_128", "-b 128", Edit::FromWav}),
    [](const auto& info) { return info.param.name; });

struct Refusal {
    const char* name;
    std::vector<std::string> args;  // "@x" is the test folder's file x
    int code;
    const char* words;  // in the one line on stderr
};
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class HealRefusal : public HealTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(HealRefusal, OneLineNothingWrittenNoTemporaryFile) {
    const Refusal& c = GetParam();
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(a[0] == '@' ? at(a.substr(1)) : a);
    if (std::string(c.name) == "existing_output") std::ofstream(at("cbr-del.mp3")) << "x";
    const std::set<std::string> before = names();
    const auto r = cli(args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
    if (c.code == 1) EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(names(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HealRefusal,
    ::testing::Values(
        Refusal{"join_other_rate", {"join", "@cbr.mp3", "@rate22.mp3", "-o", "@j.mp3"}, 1,
                "differs from"},
        Refusal{"join_no_output", {"join", "@cbr.mp3", "@other.mp3"}, 2, "-o OUT"},
        Refusal{"join_output_is_input", {"join", "@cbr.mp3", "@other.mp3", "-o", "@cbr.mp3"}, 1,
                "is one of the inputs"},
        Refusal{"delete_outside", {"delete", "@cbr.mp3", "100", "9999"}, 1, "must lie in"},
        Refusal{"delete_everything", {"delete", "@cbr.mp3", "2", "end"}, 1, "every frame"},
        Refusal{"delete_unpaired", {"delete", "@cbr.mp3", "10", "20", "30"}, 2, "pairs"},
        Refusal{"delete_bad_crossfade", {"delete", "@cbr.mp3", "10", "20", "--crossfade", "-3"}, 2,
                "--crossfade"},
        Refusal{"delete_missing", {"delete", "@none.mp3", "10", "20"}, 1, "none.mp3"},
        Refusal{"existing_output", {"delete", "@cbr.mp3", "10", "20", "-n"}, 1, "cbr-del.mp3"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
