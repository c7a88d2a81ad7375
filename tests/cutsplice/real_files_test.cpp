// Cut and splice on real encoder output, positions from the real analysis.
#include <gtest/gtest.h>

#include "analysed_request.h"
#include "analysis.h"
#include "cut_record.h"
#include "cutsplice.h"
#include "test_util.h"

using namespace splicora;
using namespace splicora::cutsplice;
using namespace splicora::testing;

namespace {

// Returns an empty path when SPLICORA_FIXTURE_DIR is unset; every test here runs under RealFiles,
// whose SetUp skips in that case before any fixture is read.
std::string fixture(const std::string& name) {
    const char* dir = std::getenv("SPLICORA_FIXTURE_DIR");
    return dir ? std::string(dir) + "/" + name : std::string();
}

// A copy of a fixture file in a temporary folder, analysed.
struct Analysed {
    TempDir dir;
    std::string path;
    Bytes bytes;
    analysis::AnalysisResult result;

    // The fixture is copied into the temporary folder under copyName, and the analysis runs on
    // that copy, so writing back never touches the fixture; bytes keeps the original content for
    // the comparisons.
    explicit Analysed(const std::string& name, const std::string& copyName) {
        bytes = readFile(fixture(name));
        path = dir.file(copyName);
        writeFile(path, bytes);
        analysis::SilentHost host;
        result = analysis::analyse(path, host);
    }
    // Frame numbers start and end are turned into byte positions from this copy's analysis result.
    ExtractRequest request(int32_t start, int32_t end) const {
        return requestFor(path, result, start, end);
    }
};

}  // namespace

class RealFiles : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!std::getenv("SPLICORA_FIXTURE_DIR")) GTEST_SKIP() << "SPLICORA_FIXTURE_DIR not set";
    }
};

// Cutting a range and writing the unedited cut back gives the source again:
// head, cut and tail meet without gap or overlap.
TEST_P(RealFiles, UneditedCutSplicesBackToTheSource) {
    const std::string name = GetParam();
    // The copy gets a name with non-ASCII text and a space, and keeps the fixture's last three
    // characters as its extension, so "mpeg1_l2_192.mp2" is copied as a file ending in "mp2".
    Analysed a(name, "元 ファイル." + name.substr(name.size() - 3));
    ASSERT_TRUE(a.result.complete) << name;
    const int32_t n = a.result.frameCount();
    ASSERT_GT(n, 40);
    // Frames 10 to n-5 leave a head and a tail of untouched frames on both sides of the cut.
    const ExtractRequest req = a.request(10, n - 5);
    RecordingLog log;
    const ExtractResult cut = extract(req, log);
    ASSERT_TRUE(cut.written);
    // The expected cut runs from startPos through the last byte of the final frame, endPos +
    // lastFrameLen - 1.
    const Bytes cutBytes = slice(a.bytes, req.startPos, int64_t{req.endPos} + req.lastFrameLen - 1);
    EXPECT_EQ(readFile(cut.cutPath), cutBytes);
    // The record holds the source path, the extension, start, end, last frame length and the cut's
    // CRC, each on its own CRLF-ended line, with the numbers set between spaces.
    EXPECT_EQ(readFile(cut.recordPath), a.path + "\r\n" + name.substr(name.size() - 3) + "\r\n " +
                                            std::to_string(req.startPos) + " \r\n " +
                                            std::to_string(req.endPos) + " \r\n " +
                                            std::to_string(req.lastFrameLen) + " \r\n " +
                                            std::to_string(crcOf(cutBytes)) + " \r\n");
    // Only the record path is passed, so the write-back must find the source and the cut through
    // the record; the output must equal the source byte for byte, and the source itself must stay
    // unchanged.
    const ReplaceResult rep = replaceFromRecord(cut.recordPath, log);
    ASSERT_TRUE(rep.written) << name;
    EXPECT_EQ(readFile(rep.outputPath), a.bytes) << name;
    EXPECT_EQ(readFile(a.path), a.bytes);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealFiles,
                         ::testing::Values("mpeg1_l3_128.mp3", "mpeg1_l3_id3.mp3",
                                           "mpeg1_l3_64_mono.mp3", "mpeg2_l3_22k.mp3",
                                           "mpeg25_l3_11k.mp3", "mpeg1_l2_192.mp2",
                                           "mpeg1_l2_ffmpeg.mp2", "mpeg2_l2_24k.mp2",
                                           "riff_l3.mp3"));

TEST_F(RealFiles, Id3v1TagStaysInTheTail) {
    Analysed a("mpeg1_l3_id3.mp3", "tagged.mp3");
    ASSERT_TRUE(a.result.complete);
    // A positive head skip shows there is data in front of the first frame.
    ASSERT_GT(a.result.headSkip, 0);
    const int32_t n = a.result.frameCount();
    RecordingLog log;
    const ExtractResult cut = extract(a.request(1, n), log);
    const Bytes cutBytes = readFile(cut.cutPath);
    // Neither the ID3v2 tag in front nor the ID3v1 tag is part of the cut.
    EXPECT_EQ(cutBytes,
              a.bytes.substr(a.result.headSkip, a.bytes.size() - a.result.headSkip - 128));
    // An edited cut one frame shorter.
    const Bytes edited = cutBytes.substr(a.result.frameIndex[1] - a.result.frameIndex[0]);
    // The first frame is removed by dropping frameIndex[1] - frameIndex[0] bytes from the front of
    // the cut.
    writeFile(cut.cutPath, edited);
    const ReplaceResult rep = replaceFromRecord(cut.recordPath, log);
    ASSERT_TRUE(rep.written);
    const Bytes out = readFile(rep.outputPath);
    EXPECT_EQ(out,
              a.bytes.substr(0, a.result.headSkip) + edited + a.bytes.substr(a.bytes.size() - 128));
    EXPECT_EQ(out.substr(out.size() - 128, 3), "TAG");
}

TEST_F(RealFiles, RiffHeadAndTailAreCopiedUnchanged) {
    Analysed a("riff_l3.mp3", "wrapped.mp3");
    ASSERT_TRUE(a.result.complete);
    ASSERT_EQ(a.bytes.substr(0, 4), "RIFF");
    const int32_t n = a.result.frameCount();
    RecordingLog log;
    const ExtractRequest req = a.request(20, n - 20);
    const ExtractResult cut = extract(req, log);
    // An edited cut two frames shorter: the RIFF size fields are not touched.
    const Bytes edited =
        readFile(cut.cutPath).substr(a.result.frameIndex[21] - a.result.frameIndex[19]);
    // frameIndex[21] - frameIndex[19] is the length of two frames, so the edited cut loses those
    // two frames at its front.
    writeFile(cut.cutPath, edited);
    const ReplaceResult rep = replaceFromRecord(cut.recordPath, log);
    ASSERT_TRUE(rep.written);
    // Positions are 1-based, so the head is the first startPos - 1 bytes, and the tail starts at
    // index tail - 1; with startPos 1000 the head covers indexes 0 to 998.
    const int64_t tail = int64_t{req.endPos} + req.lastFrameLen;
    EXPECT_EQ(readFile(rep.outputPath), a.bytes.substr(0, req.startPos - 1) + edited +
                                            a.bytes.substr(static_cast<size_t>(tail - 1)));
}

TEST_F(RealFiles, AnotherBitrateAndChannelModeIsRefused) {
    Analysed a("mpeg1_l3_128.mp3", "stereo.mp3");
    Analysed mono("mpeg1_l3_64_mono.mp3", "mono.mp3");
    ASSERT_TRUE(a.result.complete && mono.result.complete);
    RecordingLog log;
    const ExtractResult cut = extract(a.request(10, 100), log);
    // The replacement starts at the mono file's second frame, so the cut now holds frames of
    // another bitrate and channel mode.
    const Bytes edited = mono.bytes.substr(mono.result.frameIndex[1] - 1);
    writeFile(cut.cutPath, edited);
    RecordingLog replaceLog;
    // A separate log keeps the extract messages out, so the comparison covers only the three
    // refusal lines.
    const ReplaceResult rep = replaceFromRecord(cut.recordPath, replaceLog);
    EXPECT_FALSE(rep.written);
    EXPECT_EQ(replaceLog.lines,
              (std::vector<std::string>{"書き戻すVrexと取り出し元のVrexで属性が違います。",
                                        "bitrateかサンプリング周波数が違います。",
                                        "channnel Modeが違います。"}));
    // A refused write-back leaves no output file, and both the edited cut and the source stay as
    // they were.
    EXPECT_FALSE(std::filesystem::exists(a.dir.file("stereo-rep.mp3")));
    EXPECT_EQ(readFile(cut.cutPath), edited);
    EXPECT_EQ(readFile(a.path), a.bytes);
}
