// Probing and the frame scan over hand-built files: panes, log lines,
// captions, the frame index and the last-frame region.
#include <gtest/gtest.h>
#include <unistd.h>

#include "analysis.h"
#include "header.h"
#include "mpeg_builder.h"
#include "recording_host.h"

namespace splicora::analysis {
namespace {

using testing::append;
using testing::Bytes;
using testing::id3v1;
using testing::l3Frames;
using testing::le32;
using testing::RecordingHost;
using testing::TempDir;
using testing::text;

// The tag pane expected when the file has neither an ID3v1 tag nor a WAVE header.
const std::string kTagNone = "ID3v1タグ         :なし\r\nWAVEヘッダー      :なし\r\n";

// Builds the info pane expected for the 128 kb/s 44.1 kHz joint-stereo frames of l3Frames. A
// negative frames value omits the frame-count line, so a test can compare only the prefix.
std::string infoPane(const std::string& time, int size, int frames) {
    std::string s =
        "オーディオ種類    : MPEG Layer III\r\n"
        "ビットレート      : 128kb/s\r\n"
        "サンプリングレート：44100Hz\r\n"
        "チャンネルモード  ：Joint stereo\r\n"
        "演奏時間          ：" + time + "\r\n"
        "ファイルサイズ    ：" + std::to_string(size) + "\r\n"
        "バイト数/フレーム ：418\r\n";
    if (frames >= 0) s += "総フレーム数      ：" + std::to_string(frames) + "\r\n";
    return s;
}

// Keeps the host next to the result so a test can check both what was shown and what was returned.
struct Outcome {
    RecordingHost host;
    AnalysisResult r;
};

// Writes data to a file in a temporary directory and runs analyse on it with a fresh
// RecordingHost.
Outcome analyseBytes(const Bytes& data) {
    TempDir dir;
    const std::string path = dir.write("a.mp3", data);
    Outcome run;
    run.r = analyse(path, run.host);
    return run;
}

TEST(Analysis, FramesOnlyRunOutWithoutRejection) {
    // 100 frames × 417 bytes; at 128 kb/s that is 41700 × 8 / 128000 = 2.6 s, shown in whole
    // seconds.
    const Outcome run = analyseBytes(l3Frames(100));  // 41700 bytes, 2 s
    EXPECT_TRUE(run.r.complete);
    EXPECT_EQ(run.host.tag, kTagNone);
    EXPECT_EQ(run.host.info, infoPane("0分2秒", 41700, 100));
    EXPECT_EQ(run.host.log, "Mpeg Audio情報取得\r\nフレーム解析中\r\nフレーム解析終了\r\n");
    ASSERT_EQ(run.r.frameCount(), 100);
    // Frame positions are 1-based, so frame k starts at 1 + 417 × (k − 1) and frame 100 starts at
    // 41284.
    for (int k = 1; k <= 100; ++k) EXPECT_EQ(run.r.frameIndex[k - 1], 1 + 417 * (k - 1));
    EXPECT_EQ(run.r.headSkip, 0);
    EXPECT_EQ(run.r.lastFrameLen, 417);
    EXPECT_EQ(run.host.captions.at(Caption::Label7), "0分0秒");
    EXPECT_EQ(run.host.captions.at(Caption::Label8), "0分2秒");
    EXPECT_EQ(run.host.captions.at(Caption::Label9), "1");
    EXPECT_EQ(run.host.captions.at(Caption::Label10), "100");
    EXPECT_EQ(run.host.clears, 1);
}

TEST(Analysis, Id3v1TagEndsTheScanAndIsLeftOutOfTheLastFrame) {
    Bytes data = l3Frames(5000);
    append(data, id3v1());
    const Outcome run = analyseBytes(data);
    ASSERT_TRUE(run.r.complete);
    // The tag's 1-based position: 5000 × 417 bytes of frames precede it, giving 2085001, which is
    // 0x1FD089.
    const int tagPos = 5000 * 417 + 1;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", tagPos);
    // 2085001 bytes at 128 kb/s are 130.3 s, truncated as wholeSeconds truncates 62.5 to 62, and
    // logged as 2 minutes 10 seconds.
    const int secs = wholeSeconds(tagPos - 1 + 1, 128);  // seconds of scan_pos bytes
    EXPECT_EQ(run.host.lines.at(2), "5001フレーム目に想定外のヘッダー情報があります。\r\n(0x" + std::string(hex) + ")");
    EXPECT_EQ(run.host.lines.at(3), std::to_string(secs / 60) + "分" + std::to_string(secs % 60) + "秒で解析を終わります\r\n");
    EXPECT_EQ(run.host.lines.at(4), "フレーム解析終了");
    EXPECT_EQ(run.host.tag, "ID3v1タグ         :あり\r\nWAVEヘッダー      :なし\r\n");
    EXPECT_EQ(run.r.frameCount(), 5000);
    // The 128 tag bytes are not counted in the last frame's length.
    EXPECT_EQ(run.r.lastFrameLen, 417);
    EXPECT_EQ(run.host.captions.at(Caption::Label10), "5000");
}

TEST(Analysis, LeadingBytesAndHexPosition) {
    // 26 leading bytes, 16 frames, then an ID3v1 tag at position 0x1A2B.
    Bytes data(26, 0x00);
    append(data, l3Frames(16));
    // 26 + 16 × 417 = 6698 bytes precede the tag, so its 1-based position is 6699 = 0x1A2B.
    append(data, id3v1());
    const Outcome run = analyseBytes(data);
    ASSERT_TRUE(run.r.complete);
    EXPECT_EQ(run.r.headSkip, 26);
    EXPECT_EQ(run.r.frameIndex.front(), 27);
    EXPECT_EQ(run.host.lines.at(1), "先頭にタグ情報(26バイト)があります。");
    EXPECT_EQ(run.host.lines.at(3), "17フレーム目に想定外のヘッダー情報があります。\r\n(0x1A2B)");
    EXPECT_EQ(run.host.lines.at(4), "VBR(可変ビットレート)の可能性があります。\r\n");  // 0.4 s in
}

TEST(Analysis, RiffWithListChunkAfterTheLastFrame) {
    // The RIFF/WAVE wrapper is 4 + 4 + 8 + 40 = 56 bytes before the first frame, and those bytes
    // become headSkip.
    Bytes data = text("RIFF");
    append(data, le32(0));
    append(data, text("WAVEfmt "));
    append(data, Bytes(40, 0x01));
    append(data, l3Frames(200));
    // A trailing LIST chunk: 8 header bytes and 26 data bytes after the frames.
    append(data, text("LIST"));
    append(data, le32(26));
    append(data, Bytes(26, 0x41));
    const Outcome run = analyseBytes(data);
    ASSERT_TRUE(run.r.complete);
    EXPECT_EQ(run.host.tag, "ID3v1タグ         :なし\r\nWAVEヘッダー      :あり\r\n");
    EXPECT_EQ(run.r.headSkip, 56);
    EXPECT_EQ(run.r.frameCount(), 200);
    EXPECT_EQ(run.r.lastFrameLen, 417);  // the 34 bytes of the chunk are left out
}

TEST(Analysis, TruncatedLastFrameCountsWhatIsPresent) {
    Bytes data = l3Frames(100);
    const Bytes last = l3Frames(1);
    // A 101st frame cut to its first 100 bytes, which still counts as a frame.
    data.insert(data.end(), last.begin(), last.begin() + 100);
    const Outcome run = analyseBytes(data);
    ASSERT_TRUE(run.r.complete);
    EXPECT_EQ(run.r.frameCount(), 101);
    EXPECT_EQ(run.r.lastFrameLen, 100);
}

TEST(Analysis, TwoBitratesStopTheScanAndFailTheCheck) {
    Bytes data = l3Frames(1);
    append(data, testing::frame(0xFF, 0xFB, 0x80, 0x64, 365));  // 112 kb/s
    // Zero fill after the 417 + 365 frame bytes, so no further header follows.
    data.resize(40000, 0x00);
    const Outcome run = analyseBytes(data);
    EXPECT_FALSE(run.r.complete);
    EXPECT_TRUE(run.r.checkFailed);
    EXPECT_EQ(run.r.frameCount(), 2);
    EXPECT_EQ(run.r.lastFrameLen, 0);
    ASSERT_EQ(run.host.lines.size(), 5u);
    // 0x343 is 835 = 1 + 2 × 417, two steps of the first frame's 417 bytes.
    EXPECT_EQ(run.host.lines[2], "3フレーム目に想定外のヘッダー情報があります。\r\n(0x343)");
    EXPECT_EQ(run.host.lines[3], "VBR(可変ビットレート)の可能性があります。\r\n");
    EXPECT_EQ(run.host.lines[4], "想定外のフレームサイズです。\r\n");
    EXPECT_EQ(run.host.log.substr(run.host.log.size() - 4), "\r\n\r\n");
    // With the check failed, both frame-number captions read 0.
    EXPECT_EQ(run.host.captions.at(Caption::Label9), "0");
    EXPECT_EQ(run.host.captions.at(Caption::Label10), "0");
}

TEST(Analysis, CheckFailureWithATimeLogsWhereItStopped) {
    Bytes data = l3Frames(200);  // 5 s of frames, then 5 s of garbage
    // 200 frames are 83400 bytes, which is 5.2 s at 128 kb/s. The file is then doubled with zeros.
    data.resize(data.size() * 2, 0x00);
    const Outcome run = analyseBytes(data);
    EXPECT_TRUE(run.r.checkFailed);
    EXPECT_EQ(run.host.lines.back(), "0分5秒で処理を中断します。");
    EXPECT_EQ(run.host.captions.at(Caption::Label8), "0分5秒");
}

TEST(Analysis, FourMillionBytesAt128) {
    Bytes data = l3Frames(9593);
    // 9593 frames are 4000281 bytes. The resize cuts them to 4000128, and 4000128 × 8 / 128000 =
    // 250.008 gives 250 s, shown as 4 minutes 10 seconds.
    data.resize(4000128, 0x55);
    const Outcome run = analyseBytes(data);
    EXPECT_EQ(run.r.calcSeconds, 250);
    EXPECT_EQ(run.host.captions.at(Caption::Label7), "0分0秒");
    // Only the pane's opening lines are compared, without the frame count.
    EXPECT_EQ(run.host.info.substr(0, infoPane("4分10秒", 4000128, -1).size()), infoPane("4分10秒", 4000128, -1));
}

TEST(Analysis, ProgressMovesOnlyOnANewSecondAndStaysBelow100) {
    const Outcome run = analyseBytes(l3Frames(1000));  // about 26 s
    ASSERT_FALSE(run.host.progress.empty());
    // 417000 bytes are 26.06 s, so one update per new whole second allows at most 27.
    EXPECT_LE(run.host.progress.size(), 27u);
    for (size_t i = 1; i < run.host.progress.size(); ++i) EXPECT_LE(run.host.progress[i - 1], run.host.progress[i]);
    EXPECT_LT(run.host.progress.back(), 100);
    EXPECT_GE(run.host.progress.back(), 90);
    EXPECT_GE(run.host.yields, 1000);  // once per frame, plus the trailer search
}

// The progress bar moves when the whole seconds of the scan position change
// their remainder by 60 from one step to the next, at every bitrate and frame
// size; checked against that rule worked out for every step of the scan.
TEST(Analysis, ProgressFollowsEveryNewSecondAtAnyBitrate) {
    // One stream shape: fixed header bytes, with every third frame padded and the byte lengths
    // that header gives.
    struct Case {
        const char* name;
        uint8_t b2, b3;  // header bytes 2 and 3; the padding bit is added to every third frame
        int kbps;
        size_t step, paddedStep;
        size_t frames;
    };
    const Case cases[] = {
        {"MPEG-1 Layer III 128 kb/s 44.1 kHz", 0xFB, 0x90, 128, 417, 418, 5000},
        {"MPEG-2.5 Layer III 8 kb/s 8 kHz", 0xE3, 0x18, 8, 72, 73, 1900},
        {"MPEG-1 Layer I 448 kb/s 32 kHz", 0xFF, 0xE8, 448, 672, 676, 5600},
        {"MPEG-1 Layer II 384 kb/s 48 kHz", 0xFD, 0xE4, 384, 1152, 1153, 3500},
    };
    for (const Case& c : cases) {
        Bytes data;
        for (size_t i = 0; i < c.frames; ++i) {
            // The padding bit is 0x02 of header byte 3, and padded frames take paddedStep bytes.
            const bool padded = i % 3 == 2;
            append(data, testing::frame(0xFF, c.b2, c.b3 | (padded ? 0x02 : 0), 0x64,
                                        padded ? c.paddedStep : c.step));
        }
        data.resize(data.size() + 100, 0);  // the scan ends on a rejected header
        const Outcome run = analyseBytes(data);
        ASSERT_EQ(run.r.frameCount(), static_cast<int32_t>(c.frames)) << c.name;

        // Every step of the scan: each frame, then the rejected position.
        std::vector<int64_t> positions(run.r.frameIndex.begin(), run.r.frameIndex.end());
        // The 1-based position just past the last frame, where the zero fill is rejected.
        positions.push_back(static_cast<int64_t>(data.size()) - 100 + 1);
        std::vector<int> expected;
        int64_t previous = positions.front();
        for (const int64_t p : positions) {
            // An update is expected when a position's whole seconds modulo 60 differ from the
            // previous step's. Its value is the position as a truncated percentage of the file
            // size; the first position compares with itself and never counts.
            if (wholeSeconds(previous, c.kbps) % 60 != wholeSeconds(p, c.kbps) % 60) {
                expected.push_back(static_cast<int>(static_cast<double>(p) / data.size() * 100.0));
            }
            previous = p;
        }
        // At least 60 updates mean each case runs past a minute, where the remainder wraps back to
        // 0.
        EXPECT_GE(expected.size(), 60u) << c.name;
        EXPECT_EQ(run.host.progress, expected) << c.name;
    }
}

// Files whose analysis stops before the scan: what the panes and the log hold.
struct EarlyStop {
    const char* name;
    // Names each case by name in gtest output instead of printing its bytes.
    friend void PrintTo(const EarlyStop& c, std::ostream* os) { *os << c.name; }
    Bytes data;
    // The expected info pane, empty when no frame header was found.
    std::string infoPane;
    std::string lastLine;
    // Whether analyse is expected to have set calcSeconds before stopping.
    bool calcSecondsSet;
};

class EarlyStops : public ::testing::TestWithParam<EarlyStop> {};

TEST_P(EarlyStops, StopWithTheirMessage) {
    const EarlyStop& c = GetParam();
    const Outcome run = analyseBytes(c.data);
    EXPECT_FALSE(run.r.complete);
    EXPECT_FALSE(run.r.scanned);
    EXPECT_EQ(run.host.info, c.infoPane);
    ASSERT_FALSE(run.host.lines.empty());
    EXPECT_EQ(run.host.lines.back(), c.lastLine);
    EXPECT_EQ(run.r.calcSecondsSet, c.calcSecondsSet);
    // Every early stop must have told the host to disable at least once.
    EXPECT_GE(run.host.disables, 1);
}

// Builds 50 frames of 417 bytes, each starting 0xFF followed by the given header bytes 2 to 4.
Bytes framesWith(uint8_t b2, uint8_t b3, uint8_t b4) {
    Bytes d;
    for (int i = 0; i < 50; ++i) append(d, testing::frame(0xFF, b2, b3, b4, 417));
    return d;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EarlyStops,
    ::testing::Values(
        EarlyStop{"reserved_rate", framesWith(0xFB, 0x9C, 0x64), "オーディオ種類    : MPEG Layer III\r\n",
                  "サンプリング周波数がreservです。解析を中断します。", false},
        EarlyStop{"free_bitrate", framesWith(0xFB, 0x00, 0x64),
                  "オーディオ種類    : MPEG Layer III\r\nビットレート      : freekb/s\r\n"
                  "サンプリングレート：44100Hz\r\nチャンネルモード  ：Joint stereo\r\n",
                  "ビットレートが不明なため、処理を中断します。(0 2)", false},
        EarlyStop{"bad_bitrate_layer1", framesWith(0xFF, 0xF0, 0x00),
                  "オーディオ種類    : MPEG Layer I\r\nビットレート      : badkb/s\r\n"
                  "サンプリングレート：44100Hz\r\nチャンネルモード  ：Stereo\r\n",
                  "ビットレートが不明なため、処理を中断します。(15 0)", false},
        EarlyStop{"text_file", text("this is not audio at all\r\njust text\r\n"), "",
                  "MPEGオーディオのフレームが見つかりません。解析を中断します。", false},
        EarlyStop{"empty", Bytes{}, "", "MPEGオーディオのフレームが見つかりません。解析を中断します。", false},
        EarlyStop{"one_byte", Bytes{0xFF}, "", "MPEGオーディオのフレームが見つかりません。解析を中断します。", false},
        EarlyStop{"sync_byte_at_end", Bytes{0x00, 0x00, 0x00, 0xFF}, "",
                  "MPEGオーディオのフレームが見つかりません。解析を中断します。", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Analysis, NoFrameLogsTheLeadingBytesFirst) {
    const Outcome run = analyseBytes(text("hello, this is a text file named x.mp3"));
    ASSERT_EQ(run.host.lines.size(), 3u);
    EXPECT_EQ(run.host.lines[1], "先頭にタグ情報(37バイト)があります。");
    EXPECT_EQ(run.host.tag, kTagNone);
}

TEST(Analysis, ShortFileSkipsTheTagTest) {
    // 100 bytes: shorter than a tag; the file begins with a frame.
    Bytes data = testing::frame(0xFF, 0xFB, 0x90, 0x64, 100);
    const Outcome run = analyseBytes(data);
    EXPECT_TRUE(run.r.complete);
    // 100 bytes cannot hold a 128-byte ID3v1 tag, so the pane reports none.
    EXPECT_EQ(run.host.tag, kTagNone);
    EXPECT_EQ(run.r.frameCount(), 1);
    EXPECT_EQ(run.r.lastFrameLen, 100);
}

TEST(Analysis, Id3v2TagWithFalseHeadersIsPassedOver) {
    // A UTF-16 text frame: BOM FF FE, and bytes that look like a Layer I header.
    Bytes body = text("TIT2");
    append(body, Bytes{0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x01, 0xFF, 0xFE, 0xFF, 0xFF, 0xC0, 0x00});
    append(body, Bytes{0x30, 0x00, 0xFF, 0xFB, 0x90, 0x64});
    body.resize(300, 0x00);
    Bytes data = text("ID3");
    append(data, Bytes{0x03, 0x00, 0x00, 0x00, 0x00, 0x02, 0x2C});  // size 0x12C = 300
    append(data, body);
    append(data, l3Frames(100));
    const Outcome run = analyseBytes(data);
    ASSERT_TRUE(run.r.complete) << run.host.log;
    // The 10-byte tag header plus the 300-byte body.
    EXPECT_EQ(run.r.headSkip, 310);
    EXPECT_EQ(run.host.lines.at(1), "先頭にタグ情報(310バイト)があります。");
    EXPECT_EQ(run.r.frameCount(), 100);
}

TEST(Analysis, Id3v2FooterAndOversizedTag) {
    Bytes data = text("ID3");
    append(data, Bytes{0x04, 0x00, 0x10, 0x00, 0x00, 0x00, 0x14});  // 20 bytes + footer
    append(data, Bytes(30, 0x00));
    append(data, l3Frames(10));
    Outcome run = analyseBytes(data);
    // 10-byte header + 20 bytes + 10-byte footer = 40, the footer being flagged by 0x10 in the
    // flags byte.
    EXPECT_EQ(run.r.headSkip, 40);
    EXPECT_TRUE(run.r.complete);

    Bytes huge = text("ID3");
    // 7F 7F 7F 7F is the largest syncsafe size, 268435455, far beyond the file. Skipping it leaves
    // no frame to find.
    append(huge, Bytes{0x03, 0x00, 0x00, 0x7F, 0x7F, 0x7F, 0x7F});
    append(huge, l3Frames(10));
    run = analyseBytes(huge);
    EXPECT_FALSE(run.r.complete);
    EXPECT_EQ(run.host.lines.back(), "MPEGオーディオのフレームが見つかりません。解析を中断します。");
}

TEST(Analysis, LayerOneAndMpeg2Layer3AreWalkedFrameByFrame) {
    Bytes l1;
    for (int i = 0; i < 300; ++i) append(l1, testing::frame(0xFF, 0xFF, 0xC0, 0x00, 416));
    Outcome run = analyseBytes(l1);
    EXPECT_TRUE(run.r.complete) << run.host.log;
    EXPECT_EQ(run.r.frameCount(), 300);
    EXPECT_NE(run.host.info.find("バイト数/フレーム ：1254\r\n"), std::string::npos);

    Bytes v2ok;
    // MPEG-2 Layer III mono, 48 kb/s 24 kHz: 144-byte frames, with every frame where i % 3 == 0
    // padded through 0x66 to 145.
    for (int i = 0; i < 500; ++i) append(v2ok, testing::frame(0xFF, 0xF3, i % 3 ? 0x64 : 0x66, 0xC4, i % 3 ? 144 : 145));
    run = analyseBytes(v2ok);
    EXPECT_TRUE(run.r.complete) << run.host.log;
    EXPECT_EQ(run.r.frameCount(), 500);
}

TEST(Analysis, HostCanStopTheScan) {
    TempDir dir;
    const std::string path = dir.write("a.mp3", l3Frames(500));
    RecordingHost host;
    // The host asks to stop on its tenth yield, by which point ten frames are indexed.
    host.stopAfterYields = 10;
    const AnalysisResult r = analyse(path, host);
    EXPECT_TRUE(r.stopped);
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(r.frameCount(), 10);
}

TEST(Analysis, FilesThatCannotBeRead) {
    TempDir dir;
    RecordingHost host;
    // An open failure logs its reason in parentheses after the stop message, and the host is
    // disabled once.
    AnalysisResult r = analyse(dir.file("missing.mp3"), host);
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(host.lines.back(), "ファイルを開けません。解析を中断します。(ファイルが見つかりません)");
    EXPECT_EQ(host.disables, 1);

    std::filesystem::create_directory(dir.file("folder.mp3"));
    r = analyse(dir.file("folder.mp3"), host);
    EXPECT_EQ(host.lines.back(), "ファイルを開けません。解析を中断します。(フォルダーです)");

    if (geteuid() != 0) {  // root reads whatever the permissions say
        const std::string p = dir.write("locked.mp3", l3Frames(10));
        std::filesystem::permissions(p, std::filesystem::perms::none);
        r = analyse(p, host);
        EXPECT_EQ(host.lines.back(), "ファイルを開けません。解析を中断します。(アクセスが拒否されました)");
    }
}

TEST(Analysis, FileOver2GiBIsRefusedBeforeAnyScan) {
    TempDir dir;
    const std::string p = dir.file("huge.mp3");
    {
        // One byte written, then the file is extended to 2^31 bytes, one past the 2147483647-byte
        // limit.
        std::ofstream(p).put('x');
    }
    ASSERT_EQ(truncate(p.c_str(), 2147483648LL), 0);  // sparse
    RecordingHost host;
    const AnalysisResult r = analyse(p, host);
    EXPECT_FALSE(r.complete);
    EXPECT_FALSE(r.scanned);
    // The size is refused before any scan, so the log holds only this line.
    EXPECT_EQ(host.log, "ファイルサイズが2GB(2147483647バイト)を超えているため、解析できません。\r\n");
}

// A reader that fails after a number of reads.
class FailingFs : public FileSystem {
public:
    // okReads is how many read calls succeed before every later one fails.
    explicit FailingFs(int okReads) : m_okReads(okReads) {}
    // Wraps the real file: size passes straight through, while reads are counted down.
    std::unique_ptr<ByteReader> openReader(const std::string& path, OpenError& err) override {
        auto inner = realFileSystem().openReader(path, err);
        if (!inner) return nullptr;
        struct R : ByteReader {
            std::unique_ptr<ByteReader> in;
            int left;
            int64_t size() const override { return in->size(); }
            bool read(int64_t pos, uint8_t* out, size_t n) override {
                // left drops on each call, and once it reaches zero each read returns false
                // without touching the file.
                if (left-- <= 0) return false;
                return in->read(pos, out, n);
            }
        };
        auto r = std::make_unique<R>();
        r->in = std::move(inner);
        r->left = m_okReads;
        return r;
    }
    std::unique_ptr<ByteWriter> createWriter(const std::string&, OpenError&) override { return nullptr; }
    bool sameFile(const std::string&, const std::string&) override { return false; }
    bool exists(const std::string&) override { return true; }

private:
    int m_okReads;
};

TEST(Analysis, ReadErrorStopsWithAMessage) {
    TempDir dir;
    const std::string path = dir.write("a.mp3", l3Frames(100));
    // Failing the first read, the fourth or the 51st must all end with the same message.
    for (int ok : {0, 3, 50}) {
        FailingFs fs(ok);
        RecordingHost host;
        const AnalysisResult r = analyse(path, host, fs);
        EXPECT_FALSE(r.complete);
        EXPECT_EQ(host.lines.back(), "ファイルの読み込みに失敗しました。解析を中断します。") << ok;
    }
}

}  // namespace
}  // namespace splicora::analysis
