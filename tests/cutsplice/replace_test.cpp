// Replacement on hand-built sources: head, edited cut and tail, the header
// compare, the refusals, and failing writes.
#include <gtest/gtest.h>

#include "cutsplice.h"
#include "failing_fs.h"
#include "test_util.h"

using namespace splicora;
using namespace splicora::cutsplice;
using namespace splicora::testing;
using Lines = std::vector<std::string>;

namespace {

// Extracts frames start..end, puts edited in place of the cut, and replaces.
struct SpliceRun {
    TaggedSource f;
    // Holds the cutPath and recordPath that run(), outPath() and inputsUnchanged() work from.
    ExtractResult cut;
    // Kept so that inputsUnchanged() can check that the replacement never wrote into the cut file.
    Bytes edited;
    // Holds only the replacement's lines, because the extraction logs into its own sink in the
    // constructor; tests compare this against the step lines or the refusal alone.
    RecordingLog log;
    // Filled by run(), or assigned directly by tests that call replaceFromRecord with another
    // record path or with options.
    ReplaceResult result;

    // Writes the case's source, extracts frames start..end from it, then overwrites the cut file
    // with editedCut. The record that extract wrote is left as it was, so it still describes the
    // original cut while the file beside it holds the edit.
    SpliceRun(int32_t start, int32_t end, const Bytes& editedCut, const Source& src,
              analysis::FrameKind kind = kL3Kind)
        : edited(editedCut) {
        // The fixture's source and frame kind are replaced before the file is written and the
        // request is built, so every path and position below comes from src.
        f.src = src;
        f.kind = kind;
        writeFile(f.sourcePath, src.bytes);
        RecordingLog extractLog;
        cut = extract(f.request(start, end), extractLog);
        writeFile(cut.cutPath, edited);
    }
    // The real file system by default; tests pass a FailingFileSystem to make a write, the create
    // or the commit fail.
    void run(analysis::FileSystem& fs = analysis::realFileSystem()) {
        result = replaceFromRecord(cut.recordPath, log, fs);
    }
    // Names the output as the source path without its last 4 characters plus "-rep.mp3", as the
    // other record tests assert.
    std::string outPath() const { return f.dir.file("曲 名-rep.mp3"); }
    // The source and the edited cut hold the bytes they held before.
    bool inputsUnchanged() const {
        // Compares against f.src.bytes, so it only holds when a test has not rewritten the source
        // itself.
        return readFile(f.sourcePath) == f.src.bytes && readFile(cut.cutPath) == edited;
    }
};

// Builds count frames of kL3FrameLen bytes that all share one header; makeFrame's last argument
// varies with k.
Bytes framesWithHeader(const Bytes& header, int count) {
    Bytes out;
    for (int k = 0; k < count; ++k)
        out += makeFrame(header, kL3FrameLen, static_cast<uint8_t>(100 + k));
    return out;
}

}  // namespace

TEST(Replace, HeadEditedCutAndTailAreWrittenWithTheLogLines) {
    const Source src = makeSource(Bytes(100, '\x11'), 12, id3v1Tag());
    // An edited cut of another length (6 frames for 4), its first header
    // differing only in the padding bit.
    const Bytes edited = framesWithHeader(Bytes("\xFF\xFB\x92\x44", 4), 6);
    // Frames 3..6 of this source: start_pos is frameIndex[2] = 101 + 2 * 417 = 935, and the
    // record's end is frameIndex[5] = 2186.
    SpliceRun s(3, 6, edited, src);
    s.run();
    ASSERT_TRUE(s.result.written);
    EXPECT_TRUE(s.result.recordRead);
    EXPECT_EQ(s.result.lastFrameLen, 417);
    EXPECT_EQ(s.result.outputPath, s.outPath());
    // kFullSteps is the start and end line for each of the three parts: head, edited cut and tail.
    EXPECT_EQ(s.log.lines, kFullSteps);
    // Positions are 1-based, hence the -1. The head is bytes 1..934 and the tail begins at 2186 +
    // 417 = 2603, which covers frames 7..12 and the tag. The 6-frame edit does not shift anything
    // taken from the source.
    const int32_t startPos = src.frameIndex[2], tailPos = src.frameIndex[5] + 417;
    EXPECT_EQ(readFile(s.outPath()),
              src.bytes.substr(0, startPos - 1) + edited + src.bytes.substr(tailPos - 1));
    // The output is a separate -rep file, and neither input is touched.
    EXPECT_EQ(readFile(s.f.sourcePath), src.bytes);
    EXPECT_EQ(readFile(s.cut.cutPath), edited);
}

TEST(Replace, HeadSkipTailSkipAndTheTagKept) {
    {
        // Nothing in front of frame 1: the output begins with the edited cut.
        const Source src = makeSource("", 8, "");
        const Bytes edited = framesWithHeader(kL3Header, 2);
        SpliceRun s(1, 4, edited, src);
        s.run();
        // Frame 1 starts at byte 1, so the head is empty and part 1 logs skip instead of
        // start/end.
        EXPECT_EQ(s.log.lines,
                  (Lines{"置き換え処理 1/3 skip", "置き換え処理 2/3 start", "置き換え処理 2/3  end",
                         "置き換え処理 3/3 start", "置き換え処理 3/3 end"}));
        // The tail starts at offset 4 * 417, which is frame 5.
        EXPECT_EQ(readFile(s.outPath()), edited + src.bytes.substr(4 * 417));
    }
    {
        // Cut to the last frame of a file without a tag: T is the length + 1.
        const Source src = makeSource(Bytes(50, 'h'), 8, "");
        const Bytes edited = framesWithHeader(kL3Header, 3);
        SpliceRun s(5, 8, edited, src);
        s.run();
        // The tail position is 51 + 7 * 417 + 417 = 3387, one past the file's 3386 bytes, so part
        // 3 has nothing to copy.
        EXPECT_EQ(s.log.lines,
                  (Lines{"置き換え処理 1/3 start", "置き換え処理 1/3 end", "置き換え処理 2/3 start",
                         "置き換え処理 2/3  end", "置き換え処理 3/3 skip"}));
        EXPECT_EQ(readFile(s.outPath()), src.bytes.substr(0, 50 + 4 * 417) + edited);
    }
    {
        // Cut to the last frame in front of an ID3v1 tag: the tag is the tail.
        const Source src = makeSource(Bytes(50, 'h'), 8, id3v1Tag());
        const Bytes edited = framesWithHeader(kL3Header, 3);
        SpliceRun s(5, 8, edited, src);
        s.run();
        // The tag follows the last frame, so the tail is not empty and all three parts run.
        EXPECT_EQ(s.log.lines, kFullSteps);
        EXPECT_EQ(readFile(s.outPath()), src.bytes.substr(0, 50 + 4 * 417) + edited + id3v1Tag());
    }
}

// Only the layer, the bitrate/sampling-rate pair and the channel mode are compared. Each field
// that differs adds its own line after the first refusal line, in a fixed order, and any other
// header difference is accepted.
TEST(Replace, HeaderCompare) {
    const struct {
        const char* what;
        Bytes header;  // first four bytes of the edited cut
        Lines lines;   // the refusal lines; empty when accepted
    } cases[] = {
        {"padding", Bytes("\xFF\xFB\x92\x44", 4), {}},
        {"protection", Bytes("\xFF\xFA\x90\x44", 4), {}},
        {"version", Bytes("\xFF\xF3\x90\x44", 4), {}},
        {"private, mode extension, flags, emphasis", Bytes("\xFF\xFB\x91\x7F", 4), {}},
        {"layer",
         Bytes("\xFF\xFD\x90\x44", 4),
         {"書き戻すVrexと取り出し元のVrexで属性が違います。", "Layerが違います。"}},
        {"sampling rate",
         Bytes("\xFF\xFB\x94\x44", 4),
         {"書き戻すVrexと取り出し元のVrexで属性が違います。",
          "bitrateかサンプリング周波数が違います。"}},
        {"bitrate and channel mode",
         Bytes("\xFF\xFB\x50\xC4", 4),
         {"書き戻すVrexと取り出し元のVrexで属性が違います。",
          "bitrateかサンプリング周波数が違います。", "channnel Modeが違います。"}},
        {"all three",
         Bytes("\xFF\xFD\x50\x04", 4),
         {"書き戻すVrexと取り出し元のVrexで属性が違います。", "Layerが違います。",
          "bitrateかサンプリング周波数が違います。", "channnel Modeが違います。"}},
        {"a tag in front",
         Bytes("ID3\x04", 4),
         {"書き戻すVrexと取り出し元のVrexで属性が違います。", "Layerが違います。",
          "bitrateかサンプリング周波数が違います。", "channnel Modeが違います。"}},
    };
    const Source src = makeSource(Bytes(100, '\x11'), 12, id3v1Tag());
    for (const auto& c : cases) {
        SpliceRun s(3, 6, framesWithHeader(c.header, 4), src);
        s.run();
        // Even a refused splice has read the record, so the fifth value comes back.
        EXPECT_TRUE(s.result.recordRead) << c.what;
        EXPECT_EQ(s.result.lastFrameLen, 417) << c.what;
        if (c.lines.empty()) {
            EXPECT_TRUE(s.result.written) << c.what;
            EXPECT_EQ(s.log.lines, kFullSteps) << c.what;
        } else {
            EXPECT_FALSE(s.result.written) << c.what;
            EXPECT_EQ(s.log.lines, c.lines) << c.what;
            // A refusal at the header compare leaves no output file at all.
            EXPECT_FALSE(std::filesystem::exists(s.outPath())) << c.what;
            EXPECT_TRUE(s.inputsUnchanged()) << c.what;
        }
    }
}

TEST(Replace, ShortEditedCutComparesZerosPastItsEnd) {
    // Two bytes: the compare reads byte 2 and two zeros; accepted when the
    // source's header has zeros there too.
    const Source src = makeSource("", 4, "", Bytes("\xFF\xF9\x00\x00", 4));
    // Cuts frame 2 of a source with no leading bytes and puts two bytes in its place; the analysed
    // kind is {0, 44100}.
    SpliceRun s(2, 3, Bytes("\xFF\xF9", 2), src, {0, 44100});
    s.run();
    EXPECT_TRUE(s.result.written);
    // Head is frame 1 (417 bytes), then the two edited bytes, then the tail from frame 4 at offset
    // 3 * 417.
    EXPECT_EQ(readFile(s.outPath()),
              src.bytes.substr(0, 417) + "\xFF\xF9" + src.bytes.substr(3 * 417));
}

TEST(Replace, AnExistingOutputIsReplacedWhole) {
    const Source src = makeSource(Bytes(10, 'h'), 6, "");
    // The existing output is 100000 bytes, far longer than the result; an exact match below shows
    // that no stale bytes survive past the new end.
    SpliceRun s(2, 3, framesWithHeader(kL3Header, 1), src);
    writeFile(s.outPath(), Bytes(100000, 'o'));
    s.run();
    // Head is 10 bytes plus frame 1, and the tail starts at frame 4 (offset 10 + 3 * 417).
    EXPECT_EQ(readFile(s.outPath()),
              src.bytes.substr(0, 10 + 417) + s.edited + src.bytes.substr(10 + 3 * 417));
}

TEST(Replace, RefusalsWriteNothing) {
    const Source src = makeSource(Bytes(100, '\x11'), 12, id3v1Tag());
    const int64_t len = static_cast<int64_t>(src.bytes.size());
    struct Case {
        const char* what;
        std::string record;  // empty: keep the extraction's record
        // 0 none, 1 remove source, 2 remove cut, 3 empty cut, 4 source changed
        // inside the cut's range (same size, same frames)
        int change;
        bool recordRead;
        const char* message;  // start of the one log line
    };
    // Builds a five-line CRLF record with padded numbers: source, extension, start_pos, end and
    // last frame length. With no sixth line there is no CRC to check. "@SRC@" is swapped for the
    // source path below.
    const auto rec = [&](int64_t start, int64_t end, int64_t last) {
        return "@SRC@\r\nmp3\r\n " + std::to_string(start) + " \r\n " + std::to_string(end) +
               " \r\n " + std::to_string(last) + " \r\n";
    };
    // recordRead is false when the record itself is rejected, and true when it parsed but a later
    // check refused. For "tail beyond the source" the tail is len-100+102 = len+2, past len+1. For
    // "tail before byte 1" it is -300+200 = -100. For "tail before the start" it is 500+417 = 917
    // < 1000. 4294967296 is 2^32, one past the largest CRC-32.
    const Case cases[] = {
        {"record of four lines", "@SRC@\r\nmp3\r\n 101 \r\n 518 \r\n", 0, false,
         "INIファイルを読み込めません。置き換えを中止します。(5行目"},
        {"record with a word for a number", "@SRC@\r\nmp3\r\n 101 \r\nabc\r\n 417 \r\n", 0, false,
         "INIファイルを読み込めません。置き換えを中止します。(4行目"},
        {"source missing", "", 1, true,
         "取り出し元のファイルが見つかりません。置き換えを中止します。("},
        {"source changed inside the range", "", 4, true,
         "取り出し元のファイルが取り出した時と変わっています(取り出した範囲のCRC-32がINIファイルと"
         "合いません)。置き換えを中止します。"},
        {"sixth line neither blank nor a CRC", rec(935, 2186, 417) + "x\r\n", 0, false,
         "INIファイルを読み込めません。置き換えを中止します。(6行目"},
        {"CRC over 32 bits", rec(935, 2186, 417) + " 4294967296 \r\n", 0, false,
         "INIファイルを読み込めません。置き換えを中止します。(6行目"},
        {"source name without an extension", "@SRC@/mp3\r\nmp3\r\n 1 \r\n 1 \r\n 417 \r\n", 0,
         false,
         "INIファイルを読み込めません。置き換えを中止します。(取り出し元のファイル名が「.」と3文字"
         "の拡張子で終わっていません)"},
        {"edited cut missing", "", 2, true,
         "書き戻すファイルを開けません。置き換えを中止します。("},
        {"edited cut empty", "", 3, true, "書き戻すファイルが空です。"},
        {"start_pos beyond the source", rec(len + 1, len + 1, 417), 0, true,
         "INIファイルの位置が取り出し元"},
        {"tail beyond the source", rec(101, len - 100, 102), 0, true,
         "INIファイルの位置が取り出し元"},
        {"tail before byte 1", rec(-500, -300, 200), 0, true, "INIファイルの位置が取り出し元"},
        {"tail before the start", rec(1000, 500, 417), 0, true, "INIファイルの位置が取り出し元"},
    };
    for (const Case& c : cases) {
        SpliceRun s(3, 6, framesWithHeader(kL3Header, 4), src);
        if (!c.record.empty()) {
            std::string content = c.record;
            // Replaces the 5 characters of "@SRC@"; for "@SRC@/mp3" this gives a source path
            // ending in "/mp3".
            content.replace(0, 5, s.f.sourcePath);
            writeFile(s.cut.recordPath, content);
        }
        if (c.change == 1) std::filesystem::remove(s.f.sourcePath);
        if (c.change == 2) std::filesystem::remove(s.cut.cutPath);
        if (c.change == 3) writeFile(s.cut.cutPath, "");
        // Flips a bit at byte 100 of frame 4, which lies inside cuts 3..6. Every frame header
        // stays where it was, so only the CRC-32 of the range shows the change.
        if (c.change == 4) {
            // One byte of frame 4's audio data: the frames stay where they were.
            Bytes changed = src.bytes;
            changed[src.frameIndex[3] - 1 + 100] ^= 0x01;
            writeFile(s.f.sourcePath, changed);
        }
        const auto before = s.f.dir.names();
        s.run();
        EXPECT_FALSE(s.result.written) << c.what;
        EXPECT_EQ(s.result.recordRead, c.recordRead) << c.what;
        ASSERT_EQ(s.log.lines.size(), 1u) << c.what;
        EXPECT_EQ(s.log.lines[0].rfind(c.message, 0), 0u) << c.what << ": " << s.log.lines[0];
        EXPECT_EQ(s.f.dir.names(), before) << c.what;
        // The other cases alter an input on purpose, so only unchanged cases check the inputs.
        if (c.change == 0) {
            EXPECT_TRUE(s.inputsUnchanged()) << c.what;
        }
    }
    // A record that does not exist at all.
    RecordingLog log;
    // Without a record there is nothing to return: one line, and recordRead is false.
    const ReplaceResult r = replaceFromRecord("/nonexistent/x-(1-2).ini", log);
    EXPECT_FALSE(r.recordRead);
    EXPECT_FALSE(r.written);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(Replace, ARenamedRecordNeverWritesIntoTheEditedCut) {
    // The record renamed to "曲 名-rep.ini" names the edited cut "曲 名-rep.mp3",
    // which is also the output's name.
    const Source src = makeSource(Bytes(100, '\x11'), 12, "");
    SpliceRun s(3, 6, framesWithHeader(kL3Header, 4), src);
    const std::string renamed = s.f.dir.file("曲 名-rep.ini");
    // After both renames the edited cut sits at the output's own name, so writing the output would
    // overwrite the input it reads.
    std::filesystem::rename(s.cut.recordPath, renamed);
    std::filesystem::rename(s.cut.cutPath, s.outPath());
    s.result = replaceFromRecord(renamed, s.log);
    EXPECT_FALSE(s.result.written);
    ASSERT_EQ(s.log.lines.size(), 1u);
    EXPECT_EQ(s.log.lines[0].rfind("書き込み先が取り出し元か書き戻すファイルと同じです。", 0), 0u);
    // The refusal comes before any write, so the edited cut keeps its bytes.
    EXPECT_EQ(readFile(s.outPath()), s.edited);
    EXPECT_EQ(readFile(s.f.sourcePath), src.bytes);
}

TEST(Replace, WriteFailuresLeaveNoOutputAndKeepAnOldOne) {
    const Source src = makeSource(Bytes(100, '\x11'), 12, id3v1Tag());
    const struct {
        const char* what;
        int64_t failAfter;
        bool failCommit;
        bool failCreate;
        Lines lines;
    } cases[] = {
        {"head",
         50,
         false,
         false,
         {"置き換え処理 1/3 start", "ファイルのコピーに失敗しました。置き換えを中止します。(ディスクの空き容量が足りません)"}},
        {"edited cut",
         1000,
         false,
         false,
         {"置き換え処理 1/3 start", "置き換え処理 1/3 end", "置き換え処理 2/3 start",
          "ファイルのコピーに失敗しました。置き換えを中止します。(ディスクの空き容量が足りません)"}},
        {"tail",
         100 + 2 * 417 + 4 * 417 + 5,
         false,
         false,
         {"置き換え処理 1/3 start", "置き換え処理 1/3 end", "置き換え処理 2/3 start",
          "置き換え処理 2/3  end", "置き換え処理 3/3 start",
          "ファイルのコピーに失敗しました。置き換えを中止します。(ディスクの空き容量が足りません)"}},
        {"commit",
         -1,
         true,
         false,
         {"置き換え処理 1/3 start", "置き換え処理 1/3 end", "置き換え処理 2/3 start",
          "置き換え処理 2/3  end", "置き換え処理 3/3 start",
          "置き換えたファイルを書き込めません。置き換えを中止します。(書き込みに失敗しました)"}},
        {"create",
         -1,
         false,
         true,
         {"置き換えたファイルを書き込めません。置き換えを中止します。(テスト用の失敗です)"}},
    };
    for (const auto& c : cases) {
        SpliceRun s(3, 6, framesWithHeader(kL3Header, 4), src);
        // The older output must survive every failure, and the exact name set below shows that no
        // temporary file is left behind.
        writeFile(s.outPath(), "older");
        FailingFileSystem fs;
        fs.failWriteAfter = c.failAfter;
        fs.failCommit = c.failCommit;
        // Creating the target fails before any part is copied, so no step line is logged.
        if (c.failCreate) fs.failCreateFor = "-rep.mp3";
        s.run(fs);
        EXPECT_FALSE(s.result.written) << c.what;
        EXPECT_TRUE(s.result.recordRead) << c.what;
        EXPECT_EQ(s.log.lines, c.lines) << c.what;
        EXPECT_EQ(readFile(s.outPath()), "older") << c.what;
        EXPECT_TRUE(s.inputsUnchanged()) << c.what;
        EXPECT_EQ(s.f.dir.names(), (std::set<std::string>{"曲 名.mp3", "曲 名-(3-6).mp3",
                                                          "曲 名-(3-6).ini", "曲 名-rep.mp3"}))
            << c.what;
    }
}

TEST(Replace, NoClobberKeepsAnOutputThatAppearsBeforeTheCommit) {
    const Source src = makeSource(Bytes(100, '\x11'), 12, id3v1Tag());
    SpliceRun s(3, 6, framesWithHeader(kL3Header, 4), src);
    FailingFileSystem fs;
    // Another writer puts a file at the target just before the commit. With noClobber the commit
    // keeps that file and reports its path in existingOutput.
    fs.beforeCommit = [&](const std::string& target) { writeFile(target, "keep"); };
    ReplaceOptions options;
    options.noClobber = true;
    s.result = replaceFromRecord(s.cut.recordPath, s.log, options, fs);
    EXPECT_FALSE(s.result.written);
    EXPECT_EQ(s.result.existingOutput, s.outPath());
    EXPECT_EQ(readFile(s.outPath()), "keep");
    EXPECT_TRUE(s.inputsUnchanged());
    EXPECT_EQ(s.f.dir.names(), (std::set<std::string>{"曲 名.mp3", "曲 名-(3-6).mp3",
                                                      "曲 名-(3-6).ini", "曲 名-rep.mp3"}));
}

TEST(Replace, TheRecordsLastFrameLengthServesTheNextExtraction) {
    // A refused replacement still hands back the record's fifth value; the
    // window's next extraction then cuts with it.
    const Source src = makeSource(Bytes(100, '\x11'), 12, "");
    // An edited cut of another layer guarantees a refusal at the header compare.
    SpliceRun s(3, 6, framesWithHeader(Bytes("\xFF\xFD\x90\x44", 4), 4), src);
    std::string content = readFile(s.cut.recordPath);
    // Changes the record's fifth value from 417 to 300.
    content.replace(content.rfind(" 417 "), 5, " 300 ");
    writeFile(s.cut.recordPath, content);
    s.run();
    EXPECT_FALSE(s.result.written);
    ASSERT_TRUE(s.result.recordRead);
    // The refused replacement still returns the edited fifth value.
    EXPECT_EQ(s.result.lastFrameLen, 300);
    ExtractRequest next = s.f.request(8, 9);
    next.lastFrameLen = s.result.lastFrameLen;
    RecordingLog log;
    const ExtractResult r = extract(next, log);
    // Frame 8 is taken whole (417 bytes) and frame 9, the cut's last, with the handed-back 300
    // bytes, even though frame 9 is not the source's last frame: 417 + 300 = 717.
    EXPECT_EQ(readFile(r.cutPath).size(), 417u + 300u);
}
