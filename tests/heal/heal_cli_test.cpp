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
#include "stream.h"

namespace fs = std::filesystem;
using splicora::cli::test_support::quote;
using splicora::cli::test_support::runCli;
using splicora::cli::test_support::runShell;

namespace {

constexpr int64_t kSpf = 1152;

// Interleaved stereo samples as ffmpeg plays the file.
std::vector<int16_t> decode(const std::string& path) {
    const auto r = runShell("ffmpeg -nostdin -loglevel error -i " + quote(path) +
                            " -ac 2 -f s16le - 2>/dev/null");
    std::vector<int16_t> s(r.out.size() / 2);
    std::memcpy(s.data(), r.out.data(), s.size() * 2);
    return s;
}

// The first number after "key": at or after from.
int64_t number(const std::string& json, const std::string& key, size_t from = 0) {
    const size_t at = json.find("\"" + key + "\":", from);
    return at == std::string::npos ? -1 : std::stoll(json.substr(at + key.size() + 3));
}

// SNR in dB of got against want over stereo sample frames [from, to), leaving
// out [skipFrom, skipTo).
double snr(const std::vector<int16_t>& want, const std::vector<int16_t>& got, int64_t from,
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

// An exported range lowered by 6 dB and encoded by lame, written back as
// audio: the source's length and size, the same audio outside the range,
// both seams at least min(15 dB, the range's own SNR - 3 dB).
TEST_F(HealTest, SpliceReencodeWritesTheEditBackInPlace) {
    const std::string json = spliceLowered("2.0", "3.0", "cbr-(79-117)");
    EXPECT_EQ(number(json, "samples_added"), 0);
    const std::string out = at("cbr-rep.mp3");
    EXPECT_EQ(fs::file_size(out), fs::file_size(at("cbr.mp3")));
    const std::vector<int16_t> source = decode(at("cbr.mp3")), got = decode(out);
    ASSERT_EQ(got.size(), source.size());
    expectHeaderCounts(out, int64_t(got.size() / 2));
    // Frames 79..117 (the Info frame is frame 1): audio frames 77..115.
    const int64_t a = 77 * kSpf - 1105, b = 116 * kSpf - 1105;
    std::vector<int16_t> ideal(source);
    for (int64_t i = a * 2; i < b * 2; ++i) ideal[size_t(i)] = int16_t(std::lround(ideal[size_t(i)] * 0.501));
    EXPECT_LE(maxDiff(source, 0, got, 0, a - 8 * kSpf), 1);
    const int64_t n = int64_t(got.size() / 2);
    EXPECT_LE(maxDiff(source, b + 8 * kSpf, got, b + 8 * kSpf, n - b - 8 * kSpf), 1);
    const double inRange = snr(ideal, got, a, b);
    const double floor = std::min(15.0, inRange - 3);
    EXPECT_GE(snr(ideal, got, a - 4 * kSpf, a + 4 * kSpf), floor);
    EXPECT_GE(snr(ideal, got, b - 4 * kSpf, b + 4 * kSpf), floor);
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
