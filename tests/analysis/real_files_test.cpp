// The analysis over files made by real encoders (lame, twolame, ffmpeg):
// every listed position holds a frame start, the frames fill the file up to
// its trailer, and the frame count matches the play time.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "analysis.h"
#include "header.h"
#include "mpeg_builder.h"
#include "recording_host.h"

namespace splicora::analysis {
namespace {

// One fixture case: the file name, the layer text expected in the info pane, the sample rate and
// samples per frame used to turn the frame count into seconds, and whether an ID3v1 trailer and a
// RIFF header are expected. PrintTo makes gtest print a failing case by its name instead of its
// raw bytes.
struct RealFile {
    const char* name;
    friend void PrintTo(const RealFile& c, std::ostream* os) { *os << c.name; }
    const char* layer;
    int rate;
    int samplesPerFrame;
    bool id3v1;
    bool riff;
};

// Fixtures are looked up under SPLICORA_FIXTURE_DIR, or under the current folder when that
// variable is unset.
std::string fixture(const char* name) {
    const char* dir = std::getenv("SPLICORA_FIXTURE_DIR");
    return std::string(dir ? dir : ".") + "/" + name;
}

class RealFiles : public ::testing::TestWithParam<RealFile> {};

TEST_P(RealFiles, AreWalkedFrameByFrame) {
    const RealFile& c = GetParam();
    const std::string path = fixture(c.name);
    const testing::Bytes bytes = testing::readAll(path);
    ASSERT_GT(bytes.size(), 1000u) << path;
    testing::RecordingHost host;
    const AnalysisResult r = analyse(path, host);
    // The index checks below assume a finished analysis, so an incomplete one stops the test here
    // and prints the host's log.
    ASSERT_TRUE(r.complete) << host.log;
    EXPECT_NE(host.info.find(std::string("MPEG ") + c.layer + "\r\n"), std::string::npos) << host.info;
    EXPECT_NE(host.info.find("サンプリングレート：" + std::to_string(c.rate) + "Hz"), std::string::npos);
    EXPECT_NE(host.tag.find(c.id3v1 ? "ID3v1タグ         :あり" : "ID3v1タグ         :なし"), std::string::npos);
    EXPECT_NE(host.tag.find(c.riff ? "WAVEヘッダー      :あり" : "WAVEヘッダー      :なし"), std::string::npos);
    // frameIndex holds 1-based positions, so a frame listed at pos has its header in bytes
    // pos-1..pos+2 of the 0-based vector. For example, position 1 checks bytes 0..3.
    for (const int32_t pos : r.frameIndex) {
        ASSERT_TRUE(isFrameStart({bytes[pos - 1], bytes[pos], bytes[pos + 1], bytes[pos + 2]})) << pos;
    }
    // RIFF files are left out of this check. For the others, the last frame's last byte (1-based
    // start plus length minus 1) must be the file's last byte, or the byte just before a 128-byte
    // ID3v1 tag. For example, three 417-byte frames end at 835 + 417 - 1 = 1251, which is the
    // whole file.
    if (!c.riff) {
        const int64_t end = r.frameIndex.back() + r.lastFrameLen - 1;
        EXPECT_EQ(end, static_cast<int64_t>(bytes.size()) - (c.id3v1 ? 128 : 0));
    }
    // 10 s of audio; encoders add up to a few frames of delay and padding.
    const double seconds = static_cast<double>(r.frameCount()) * c.samplesPerFrame / c.rate;
    // For example, 383 Layer III frames at 44100 Hz give 383 * 1152 / 44100 ≈ 10.005 s.
    EXPECT_NEAR(seconds, 10.0, 0.25) << r.frameCount();
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, RealFiles,
    ::testing::Values(RealFile{"mpeg1_l3_128.mp3", "Layer III", 44100, 1152, false, false},
                      RealFile{"mpeg1_l3_id3.mp3", "Layer III", 44100, 1152, true, false},
                      RealFile{"mpeg1_l3_64_mono.mp3", "Layer III", 44100, 1152, false, false},
                      RealFile{"mpeg2_l3_22k.mp3", "Layer III", 22050, 576, false, false},
                      RealFile{"mpeg25_l3_11k.mp3", "Layer III", 11025, 576, false, false},
                      RealFile{"mpeg1_l2_192.mp2", "Layer II", 44100, 1152, false, false},
                      RealFile{"mpeg1_l2_ffmpeg.mp2", "Layer II", 44100, 1152, false, false},
                      RealFile{"mpeg2_l2_24k.mp2", "Layer II", 24000, 1152, false, false},
                      RealFile{"riff_l3.mp3", "Layer III", 44100, 1152, false, true}),
    [](const auto& info) {
        // gtest test names allow only letters, digits and underscores, so every other character
        // becomes '_'. For example, "mpeg1_l3_128.mp3" becomes "mpeg1_l3_128_mp3".
        std::string n = info.param.name;
        for (char& ch : n) if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(RealFiles, Id3v2TagInFrontIsSkippedWhole) {
    const std::string path = fixture("mpeg1_l3_id3.mp3");
    const testing::Bytes b = testing::readAll(path);
    ASSERT_EQ(std::string(b.begin(), b.begin() + 3), "ID3");
    // The ID3v2 size is stored in bytes 6..9, seven bits per byte, and does not count the 10-byte
    // tag header. The whole tag is therefore 10 + size bytes, and the analysis must skip exactly
    // that much.
    const int size = (b[6] << 21) | (b[7] << 14) | (b[8] << 7) | b[9];
    testing::RecordingHost host;
    const AnalysisResult r = analyse(path, host);
    EXPECT_EQ(r.headSkip, 10 + size);
    // The second logged line is the one that reports the skipped leading tag.
    EXPECT_EQ(host.lines.at(1), "先頭にタグ情報(" + std::to_string(10 + size) + "バイト)があります。");
}

// Runs splicora-cli with the arguments; returns what it printed on stdout.
std::string runCli(const std::string& args, int& exitCode) {
    // SPLICORA_CLI is the program path supplied at build time. popen runs the command through the
    // shell, so args may carry redirections.
    const std::string cmd = std::string(SPLICORA_CLI) + " " + args;
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) {
        exitCode = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose returns a wait status; WEXITSTATUS takes the exit code out of it.
    exitCode = WEXITSTATUS(pclose(p));
    return out;
}

TEST(CommandLine, AnalyseJsonCarriesThePanesAndTheIndex) {
    int exitCode = -1;
    const std::string out = runCli("analyse --json " + fixture("mpeg1_l3_128.mp3"), exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_NE(out.find("\"complete\":true"), std::string::npos);
    EXPECT_NE(out.find("\"info_pane\":\"オーディオ種類    : MPEG Layer III\\r\\n"), std::string::npos);
    EXPECT_NE(out.find("\"log\":\"Mpeg Audio情報取得\\r\\nフレーム解析中\\r\\nフレーム解析終了\\r\\n\""), std::string::npos);
    // With 417-byte frames and no padding, the second frame starts at 1 + 417 = 418.
    EXPECT_NE(out.find("\"frame_index\":[1,418,"), std::string::npos);
    EXPECT_NE(out.find("\"frame_count\":"), std::string::npos);

    // A missing input file is a refusal and exits 1; a missing operand is a usage error and exits
    // 2.
    const std::string bad = std::string(SPLICORA_CLI) + " analyse /nonexistent.mp3 --json >/dev/null";
    EXPECT_EQ(WEXITSTATUS(std::system(bad.c_str())), 1);
    const std::string usage = std::string(SPLICORA_CLI) + " analyse 2>/dev/null";
    EXPECT_EQ(WEXITSTATUS(std::system(usage.c_str())), 2);
}

TEST(CommandLine, FileOver2GiBIsRefused) {
    testing::TempDir dir;
    const std::string p = dir.file("huge.mp3");
    std::ofstream(p).put('x');
    // truncate grows the one-byte file to 3 GiB without writing data, so it costs no disk space
    // but is past the 2 GiB limit.
    ASSERT_EQ(truncate(p.c_str(), 3LL << 30), 0);  // sparse
    int exitCode = -1;
    // A refusal: the panes and the log go to stderr.
    const std::string out = runCli("analyse " + p + " 2>&1 >/dev/null", exitCode);
    // The redirections are applied left to right: stderr goes to the pipe, then stdout goes to
    // /dev/null. out therefore holds only what was written to stderr.
    EXPECT_EQ(exitCode, 1);
    EXPECT_NE(out.find("ファイルサイズが2GB(2147483647バイト)を超えているため、解析できません。"), std::string::npos);
}

}  // namespace
}  // namespace splicora::analysis
