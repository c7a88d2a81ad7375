// splicora-cli split on real encoder output: the pieces, decoded by ffmpeg
// with its gapless trimming and played back to back, give the source's
// samples; each piece's header counts its own frames; its audio is one run
// of the source's bytes; tags and refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cli_run.h"
#include "crc16.h"
#include "editor_tags.h"
#include "failing_fs.h"
#include "file_io.h"
#include "info_frame.h"
#include "piece_plan.h"
#include "piece_tags.h"
#include "piece_writer.h"
#include "source_frames.h"

namespace {

using namespace splicora;
using cli::test_support::quote;
using cli::test_support::readFile;
namespace fs = std::filesystem;

// Pipes the file through ffmpeg as raw signed 16-bit little-endian samples, interleaved across
// channels. Dividing the output size by 2 drops an odd trailing byte, and an ffmpeg failure only
// shows up as fewer samples.
std::vector<int16_t> decode(const std::string& path) {
    const auto r = cli::test_support::runShell("ffmpeg -nostdin -loglevel error -i " + quote(path) +
                                               " -f s16le -");
    std::vector<int16_t> s(r.out.size() / 2);
    std::memcpy(s.data(), r.out.data(), s.size() * 2);
    return s;
}

std::vector<uint8_t> bytesOf(const std::string& path) {
    const std::string s = readFile(path);
    return {s.begin(), s.end()};
}

// The "path" members of the pieces in split's JSON, in order.
std::vector<std::string> piecePaths(const std::string& json) {
    std::vector<std::string> out;
    for (size_t at = json.find("\"pieces\"");
         (at = json.find("{\"path\":\"", at)) != std::string::npos;) {
        // 9 is the length of {"path":", so at now points at the first character of the path.
        at += 9;
        out.push_back(json.substr(at, json.find('"', at) - at));
    }
    return out;
}

// The bytes of an ID3v2 text frame's text (ISO-8859-1 or UTF-8 encoded).
std::string textFrame(const std::optional<split::Id3Tag>& tag, const std::string& id) {
    if (!tag) return {};
    for (const auto& f : tag->frames)
        if (f.id == id && !f.data.empty()) {
            // An ID3v2 text frame starts with one encoding byte, which is skipped here.
            std::string t(f.data.begin() + 1, f.data.end());
            while (!t.empty() && t.back() == '\0') t.pop_back();  // some writers end it with NUL
            return t;
        }
    return {};
}

// Each test runs the CLI against fixtures named by the environment variable and writes into a
// folder named after the process ID, with the CLI's stderr in a file beside that folder.
class SplitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* fixtures = std::getenv("SPLICORA_SPLIT_FIXTURE_DIR");
        if (!fixtures) GTEST_SKIP() << "SPLICORA_SPLIT_FIXTURE_DIR not set";
        m_fixtures = fixtures;
        m_dir = fs::temp_directory_path() / ("splicora-split-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        // When SetUp skipped, m_dir stays empty and the folder removal is skipped.
        if (!m_dir.empty()) fs::remove_all(m_dir);
        fs::remove(m_dir.string() + ".err");
    }
    std::string fixture(const std::string& name) { return (m_fixtures / name).string(); }
    // Every call becomes split <args> --out-dir <folder>, so all pieces land in m_dir and names()
    // sees them.
    cli::test_support::Outcome split(std::vector<std::string> args) {
        args.insert(args.begin(), "split");
        args.insert(args.end(), {"--out-dir", m_dir.string()});
        return cli::test_support::runCli(args, m_dir.string() + ".err");
    }
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(m_dir))
            out.insert(e.path().filename().string());
        return out;
    }
    // The cue standard counts 75 frames per second, so the tracks start at 0 s, 1 + 40/75 ≈ 1.53 s
    // and 5 + 37/75 ≈ 5.49 s. Only track 2 has its own PERFORMER; the others fall back to the
    // disc's. fileLine becomes the FILE entry, which lets a test write a sheet for another file.
    std::string writeCue(const std::string& fileLine) {
        const std::string cue = (m_dir / "sheet.cue").string();
        std::FILE* f = std::fopen(cue.c_str(), "w");
        std::fprintf(f,
                     "PERFORMER \"Disc Artist\"\nTITLE \"Album\"\nFILE \"%s\" MP3\n"
                     "  TRACK 01 AUDIO\n    TITLE \"First\"\n    INDEX 01 00:00:00\n"
                     "  TRACK 02 AUDIO\n    TITLE \"Zweite \xC3\xBC\"\n    PERFORMER \"Guest\"\n"
                     "    INDEX 01 00:01:40\n"
                     "  TRACK 03 AUDIO\n    TITLE \"Third\"\n    INDEX 01 00:05:37\n",
                     fileLine.c_str());
        std::fclose(f);
        return cue;
    }
    fs::path m_fixtures, m_dir;
};

struct RoundTrip {
    const char* name;
    const char* file;
    std::vector<std::string> args;  // "CUE" stands for a cue sheet for the file
};

// Lets gtest print a parameter by its short name.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

class SplitRoundTrip : public SplitTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(SplitRoundTrip, PiecesPlayBackToBackLikeTheSource) {
    const RoundTrip& c = GetParam();
    const std::string src = fixture(c.file);
    std::vector<std::string> args{src, "--json"};
    // A CUE case writes a sheet whose FILE entry is the fixture's own name, so the sheet matches
    // the source.
    const bool cue = c.args.front() == "CUE";
    if (cue) {
        args.insert(args.end(), {"--cue", writeCue(c.file)});
    } else {
        args.insert(args.end(), c.args.begin(), c.args.end());
    }
    const auto r = split(args);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> pieces = piecePaths(r.out);
    // At least two pieces, or there would be no joins to test.
    ASSERT_GE(pieces.size(), 2u) << r.out;

    // The whole source decoded once is the reference that the joined pieces must reproduce.
    const std::vector<int16_t> whole = decode(src);
    const std::vector<uint8_t> source = bytesOf(src);
    std::vector<int16_t> joined;
    for (size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(pieces[i]);
        const std::vector<int16_t> decoded = decode(pieces[i]);
        joined.insert(joined.end(), decoded.begin(), decoded.end());

        // The header counts the piece's own frames, and its length less
        // delay and padding is what a gapless decoder plays.
        analysis::OpenError err;
        auto reader = analysis::realFileSystem().openReader(pieces[i], err);
        ASSERT_TRUE(reader);
        // Each piece is parsed the same way a source is, so its header frame, frame count and
        // ID3v2 length can be checked.
        const auto read = split::readSourceFrames(*reader);
        ASSERT_TRUE(read.frames) << read.error;
        const split::SourceFrames& p = *read.frames;
        ASSERT_TRUE(p.headerFrame());
        const stream::MetadataFrame& m = *p.headerFrame();
        // The header frame must count the piece's own frames, not the source's.
        EXPECT_EQ(int64_t(m.frames.value_or(0)), p.frames());
        ASSERT_TRUE(m.tag);
        EXPECT_TRUE(m.tag->tagCrcValid);
        const int channels = p.stream.channels();
        // Gapless length: 100 frames of 1152 samples with a delay of 576 and padding of 1000
        // should decode to 115200 - 576 - 1000 = 113624 samples per channel.
        EXPECT_EQ(p.frames() * p.samplesPerFrame() - m.tag->encoderDelay - m.tag->encoderPadding,
                  int64_t(decoded.size()) / channels);

        // The audio frames are one run of the source's bytes, and the
        // encoder tag's music CRC is theirs.
        const std::vector<uint8_t> piece = bytesOf(pieces[i]);
        // Positions are taken as 1-based byte offsets; position(frames()) marks the end of the
        // last audio frame, so [first, last) covers the audio frames only.
        const auto first = piece.begin() + (p.position(0) - 1);
        const auto last = piece.begin() + (p.position(p.frames()) - 1);
        // The piece's audio must be one contiguous run of the source bytes, found anywhere in the
        // source.
        EXPECT_NE(std::search(source.begin(), source.end(), first, last), source.end());
        EXPECT_EQ(m.tag->musicCrc, stream::crc16Reflected(std::span(first, last)));

        // Track numbers, and titles from the cue sheet.
        const auto tag = split::readId3v2(std::span(piece).first(size_t(p.id3v2Length())));
        // The second of three pieces must carry TRCK "2/3".
        EXPECT_EQ(textFrame(tag, "TRCK"),
                  std::to_string(i + 1) + "/" + std::to_string(pieces.size()));
        if (cue) {
            const char* titles[] = {"First", "Zweite \xC3\xBC", "Third"};
            // The title as far as it is ASCII: v2.3 tags hold it in ISO-8859-1.
            EXPECT_EQ(textFrame(tag, "TIT2").substr(0, 5), std::string(titles[i]).substr(0, 5));
            EXPECT_NE(r.out.find(std::string("\"title\":\"") + titles[i] + "\""),
                      std::string::npos);
        }
    }
    // Equal length first, then each sample may differ by at most 1 LSB, to allow for rounding in
    // decoding.
    ASSERT_EQ(joined.size(), whole.size());
    size_t off = 0;
    for (size_t k = 0; k < whole.size(); ++k)
        if (std::abs(int(joined[k]) - int(whole[k])) > 1) ++off;
    EXPECT_EQ(off, 0u) << "samples more than 1 LSB apart";
}

// Three ways of choosing split points for each of four fixtures; test names come from the
// parameter's name field.
INSTANTIATE_TEST_SUITE_P(
    RealFiles, SplitRoundTrip,
    ::testing::Values(RoundTrip{"cbr_at", "cbr.mp3", {"--at", "1.3,2.7,5.5"}},
                      RoundTrip{"cbr_every", "cbr.mp3", {"--every", "2"}},
                      RoundTrip{"cbr_cue", "cbr.mp3", {"CUE"}},
                      RoundTrip{"vbr_at", "vbr.mp3", {"--at", "0:01.3,5.5"}},
                      RoundTrip{"vbr_every", "vbr.mp3", {"--every", "1.5"}},
                      RoundTrip{"vbr_cue", "vbr.mp3", {"CUE"}},
                      RoundTrip{"id3_at", "ffmpeg_id3.mp3", {"--at", "1.3,2.7,5.5"}},
                      RoundTrip{"id3_every", "ffmpeg_id3.mp3", {"--every", "3"}},
                      RoundTrip{"id3_cue", "ffmpeg_id3.mp3", {"CUE"}},
                      RoundTrip{"mpeg2_at", "mpeg2_mono.mp3", {"--at", "0.5,6.9"}},
                      RoundTrip{"mpeg2_every", "mpeg2_mono.mp3", {"--every", "2"}},
                      RoundTrip{"mpeg2_cue", "mpeg2_mono.mp3", {"CUE"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SplitTest, SourceTagsGoToEveryPieceWithTheTrackNumber) {
    // No --json here: the pieces are found by their names, the source stem plus a two-digit index.
    const auto r = split({fixture("ffmpeg_id3.mp3"), "--cue", writeCue("ffmpeg_id3.mp3")});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<uint8_t> piece = bytesOf((m_dir / "ffmpeg_id3-02.mp3").string());
    const auto tag = split::readId3v2(piece);
    EXPECT_EQ(textFrame(tag, "TALB"), "Album");        // kept from the source
    EXPECT_EQ(textFrame(tag, "TPE1"), "Guest");        // the track's PERFORMER
    EXPECT_EQ(textFrame(tag, "TIT2"), "Zweite \xFC");  // v2.3: ISO-8859-1
    // The ID3v1 tag at the end: title, artist and track 2.
    const std::string v1(piece.end() - 128, piece.end());
    EXPECT_EQ(v1.substr(0, 3), "TAG");
    EXPECT_EQ(v1.substr(3, 7), std::string("Zweite \xFC").substr(0, 7));
    EXPECT_EQ(v1.substr(33, 5), "Guest");
    EXPECT_EQ(v1[126], 2);
    // The disc's performer for a track without one.
    const auto first = split::readId3v2(bytesOf((m_dir / "ffmpeg_id3-01.mp3").string()));
    // Track 1 has no PERFORMER, so the disc's PERFORMER is used.
    EXPECT_EQ(textFrame(first, "TPE1"), "Disc Artist");
}

TEST_F(SplitTest, SilenceSplitsInTheMiddleOfThePauseAndListsIt) {
    const auto r = split({fixture("cbr.mp3"), "--silence", "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(piecePaths(r.out).size(), 2u) << r.out;
    // The pause is 2.5 s to 5 s: split near 3.75 s, at a frame boundary.
    const size_t at = r.out.find("\"first_sample\":", r.out.find("cbr-02"));
    const long first = std::stol(r.out.substr(at + 15));
    // 3.75 * 44100 = 165375, with up to one frame of 1152 samples either way for the snap to a
    // frame boundary.
    EXPECT_NEAR(first, 3.75 * 44100, 1152);
    EXPECT_NE(r.out.find("\"silences\":[{\"first_sample\":"), std::string::npos);

    // Nothing long enough: refused, never split elsewhere.
    const auto none = split({fixture("cbr.mp3"), "--silence", "--min-silence", "3"});
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.err.find("no silence longer than 3 s below -48 dBFS"), std::string::npos)
        << none.err;
}

TEST_F(SplitTest, LayerIIPiecesArePlainRunsOfFrames) {
    const auto r = split({fixture("layer2.mp2"), "--at", "2", "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto pieces = piecePaths(r.out);
    ASSERT_EQ(pieces.size(), 2u);
    const std::vector<uint8_t> source = bytesOf(fixture("layer2.mp2"));
    std::vector<uint8_t> joined;
    for (const auto& p : pieces) {
        const auto b = bytesOf(p);
        // Each piece's ID3v2 tag (0 bytes if it has none) is stripped, and the rest joined must
        // equal the source byte for byte, so no header frame or ID3v1 tag is added to Layer II
        // pieces.
        const auto tagEnd = b.begin() + long(analysis::id3v2Length(b).value_or(0));
        joined.insert(joined.end(), tagEnd, b.end());
    }
    EXPECT_EQ(joined, source);
}

// Every piece holds its folder open until all are committed: a split into more
// pieces than the soft open-file limit still writes them all.
TEST_F(SplitTest, MorePiecesThanTheSoftOpenFileLimit) {
    // The soft limit is lowered in the shell that runs the CLI; pieces every 0.05 s give far more
    // pieces than 64, and 2>&1 puts any error in the output shown on failure.
    const std::string cmd = "ulimit -Sn 64 && " + cli::test_support::quote(SPLICORA_CLI) +
                            " split " + cli::test_support::quote(fixture("cbr.mp3")) +
                            " --every 0.05 --out-dir " + cli::test_support::quote(m_dir.string()) +
                            " 2>&1";
    const auto shell = cli::test_support::runShell(cmd);
    EXPECT_EQ(shell.exitCode(), 0) << shell.out;
    EXPECT_GT(names().size(), 100u);
}

// -n holds up to the commit: a piece that appears at its place after the
// check is not replaced, and the pieces already in place are taken back.
TEST_F(SplitTest, NoClobberRefusesAPieceThatAppearsBeforeItsCommit) {
    // Drives the library below the CLI directly, so a file can be created between the no-clobber
    // check and a piece's commit.
    const std::string src = fixture("cbr.mp3");
    analysis::OpenError err;
    auto reader = analysis::realFileSystem().openReader(src, err);
    ASSERT_TRUE(reader) << err.message;
    const auto read = split::readSourceFrames(*reader);
    ASSERT_TRUE(read.frames) << read.error;
    // Cuts at 2 s and 4 s in samples (88200 and 176400), giving three pieces.
    const std::vector<int64_t> cuts{2 * 44100, 4 * 44100};
    bool readOk = true;
    const auto plans = std::get<std::vector<split::PiecePlan>>(split::planPieces(
        split::gridOf(*read.frames), cuts, split::reservoirFacts(*reader, *read.frames, readOk)));
    const auto paths = split::piecePaths(src, m_dir.string(), plans.size());
    std::vector<split::PieceJob> jobs;
    for (size_t i = 0; i < plans.size(); ++i) jobs.push_back({paths[i], plans[i], {}});

    splicora::testing::FailingFileSystem files;
    // Creates an empty file at piece 2's target just before its commit.
    files.beforeCommit = [&](const std::string& target) {
        if (target == paths[1]) std::fclose(std::fopen(target.c_str(), "w"));
    };
    const split::WriteResult r =
        split::writePieces(files, *reader, *read.frames, jobs, /*noClobber=*/true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.existing, paths[1]);
    // Only the planted empty file is left: piece 1 was taken back and piece 3 never appeared, and
    // the zero size shows that piece 2 did not replace the planted file.
    EXPECT_EQ(names(), std::set<std::string>{"cbr-02.mp3"});
    EXPECT_EQ(fs::file_size(paths[1]), 0u);
}

struct Refusal {
    const char* name;
    const char* file;
    std::vector<std::string> args;
    int code;
    const char* says;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class SplitRefusal : public SplitTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SplitRefusal, OneLineNoPieceNoTemporaryFile) {
    const Refusal& c = GetParam();
    std::string src = fixture(c.file);
    // Built at run time: 20 frames, each a 4-byte header followed by 600 zero bytes.
    if (std::string(c.file) == "free.mp3") {
        // Free-format frames: a bitrate index of 0.
        src = (m_dir / "free.mp3").string();
        std::vector<uint8_t> b;
        for (int i = 0; i < 20; ++i) {
            b.insert(b.end(), {0xFF, 0xFB, 0x00, 0x44});
            b.resize(b.size() + 600, 0);
        }
        std::FILE* f = std::fopen(src.c_str(), "wb");
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    }
    std::vector<std::string> args{src};
    // CUE becomes a sheet whose FILE entry is another.flac, which split must refuse as a sheet for
    // another file.
    for (const std::string& a : c.args) args.push_back(a == "CUE" ? writeCue("another.flac") : a);
    // Plants an empty second piece so that -n finds it already there.
    if (std::string(c.name) == "existing") {
        std::FILE* f = std::fopen((m_dir / "cbr-02.mp3").string().c_str(), "w");
        std::fclose(f);
    }
    // Taken after the sheet and the planted file are written, so only files split itself leaves
    // behind change the set.
    const std::set<std::string> before = names();
    const auto r = split(args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // Only refusals with exit code 1 are held to exactly one line on stderr.
    if (c.code == 1) {
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_EQ(names(), before);
}

// Exit code 1 for refusals of the input or of its split points, 2 for bad or conflicting options.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitRefusal,
    ::testing::Values(
        Refusal{"past_end", "cbr.mp3", {"--at", "3,7.5"}, 1, "is not before the end of the file"},
        Refusal{"out_of_order",
                "cbr.mp3",
                {"--at", "3,2"},
                1,
                "split point 2 s does not come after 3 s"},
        Refusal{"same_twice", "vbr.mp3", {"--at", "3,3"}, 1, "does not come after"},
        Refusal{"at_zero", "cbr.mp3", {"--at", "0"}, 1, "piece 1 would hold no audio frame"},
        Refusal{"same_layer2_frame",
                "layer2.mp2",
                {"--at", "2,2.01"},
                1,
                "piece 2 would hold no audio frame"},
        Refusal{"cue_for_another_file", "cbr.mp3", {"--cue", "CUE"}, 1, "is for another file"},
        Refusal{"existing", "cbr.mp3", {"--at", "3", "-n"}, 1, "already exists"},
        Refusal{
            "free_format", "free.mp3", {"--at", "0.1"}, 1, "\xE3\x83\x95\xE3\x83\xAA\xE3\x83\xBC"},
        Refusal{"no_mode", "cbr.mp3", {}, 2, "exactly one of"},
        Refusal{"two_modes", "cbr.mp3", {"--at", "1", "--every", "2"}, 2, "exactly one of"},
        Refusal{"bad_time", "cbr.mp3", {"--at", "1,x"}, 2, "no time: x"},
        Refusal{"every_zero", "cbr.mp3", {"--every", "0"}, 2, "above 0"},
        Refusal{"threshold_alone",
                "cbr.mp3",
                {"--at", "1", "--threshold", "-40"},
                2,
                "go with --silence"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
