// Extraction and replacement on hand-built sources.
#include "cutsplice.h"

#include <gtest/gtest.h>

#include "cut_record.h"
#include "failing_fs.h"
#include "test_util.h"

using namespace splicora;
using namespace splicora::cutsplice;
using namespace splicora::testing;
using Lines = std::vector<std::string>;

namespace {

// The six lines a replacement logs when all three of its steps run: the head, the edited cut and
// the tail, each copied between a start and an end line. A test where one step has nothing to copy
// expects a single skip line in place of that step's pair.
const Lines kFullSteps = {"置き換え処理 1/3 start", "置き換え処理 1/3 end",
                          "置き換え処理 2/3 start", "置き換え処理 2/3  end",
                          "置き換え処理 3/3 start", "置き換え処理 3/3 end"};

// A source of 12 frames behind 100 leading bytes, with an ID3v1 tag at the end.
struct Fixture {
    // Each Fixture has its own temporary folder, so cuts and records written by one case never
    // appear in another case's names().
    TempDir dir;
    // 100 leading bytes, 12 frames of 417 bytes and an ID3v1 tag, so frame k starts at 1-based
    // byte 100 + (k - 1) * 417 + 1. For example, frame 1 starts at 101 and frame 3 at 935.
    Source src = makeSource(Bytes(100, '\x11'), 12, id3v1Tag());
    // A name with a space and non-ASCII characters; the cut, record and output names are built
    // from it, as in "曲 名-(3-6).mp3".
    std::string sourcePath = dir.file("曲 名.mp3");
    analysis::FrameKind kind = kL3Kind;  // as the analysis would find it
    // The source must be on disk before extract opens it; SpliceRun writes it again after swapping
    // in its own source.
    Fixture() { writeFile(sourcePath, src.bytes); }

    // Builds the request the way requestFor does, but with kL3FrameLen as the end frame's length
    // instead of a length derived from the frame index. start and end are 1-based frame numbers
    // read through src.frameIndex[n - 1], so each must lie in 1..12; start may exceed end.
    ExtractRequest request(int32_t start, int32_t end, int check1 = 0) const {
        ExtractRequest r;
        r.sourcePath = sourcePath;
        r.startFrame = start;
        r.endFrame = end;
        r.startPos = src.frameIndex[start - 1];
        r.endPos = src.frameIndex[end - 1];
        r.lastFrameLen = kL3FrameLen;
        r.check1 = check1;
        r.frameKind = kind;
        return r;
    }
};

}  // namespace

TEST(Extract, CutRecordAndLogLineAreExact) {
    Fixture f;
    RecordingLog log;
    const ExtractResult r = extract(f.request(3, 6), log);
    ASSERT_TRUE(r.written);
    EXPECT_EQ(r.cutPath, f.dir.file("曲 名-(3-6).mp3"));
    EXPECT_EQ(r.recordPath, f.dir.file("曲 名-(3-6).ini"));
    // Frames 3 and 6 start at 935 and 2186. The cut runs from 935 through 2186 + 416 = 2602, which
    // is 1668 bytes, four whole frames.
    const int32_t startPos = 100 + 2 * 417 + 1, endPos = 100 + 5 * 417 + 1;
    EXPECT_EQ(readFile(r.cutPath), slice(f.src.bytes, startPos, endPos + 417 - 1));
    // The record is five CRLF-ended lines: the source path, the kind word, then the start
    // position, end position and last-frame length, each with one space on both sides.
    EXPECT_EQ(readFile(r.recordPath), f.sourcePath + "\r\nmp3\r\n " + std::to_string(startPos) +
                                          " \r\n " + std::to_string(endPos) + " \r\n 417 \r\n");
    EXPECT_EQ(log.lines, Lines{f.dir.file("曲 名-(3-6).mp3") + "に取り出しました"});
    // Extraction only reads the source; its bytes stay the same.
    EXPECT_EQ(readFile(f.sourcePath), f.src.bytes);
    EXPECT_EQ(f.dir.names(),
              (std::set<std::string>{"曲 名.mp3", "曲 名-(3-6).mp3", "曲 名-(3-6).ini"}));
}

TEST(Extract, Check1OnlyATickSuppressesTheRecord) {
    // Trying 2 as well as 0 shows that only the value 1 drops the record; any other value writes
    // it.
    for (int check1 : {0, 1, 2}) {
        Fixture f;
        RecordingLog log;
        const ExtractResult r = extract(f.request(1, 12, check1), log);
        ASSERT_TRUE(r.written);
        EXPECT_EQ(r.recordPath.empty(), check1 == 1);
        EXPECT_EQ(f.dir.names().count("曲 名-(1-12).ini"), check1 == 1 ? 0u : 1u) << check1;
        EXPECT_EQ(log.lines, Lines{r.cutPath + "に取り出しました"});
        // First frame to the last-frame region: the leading bytes and the tag stay out.
        EXPECT_EQ(readFile(r.cutPath), slice(f.src.bytes, 101, 100 + 12 * 417));
    }
}

TEST(Extract, OneFrameRangeAndOtherLastFrameLengths) {
    Fixture f;
    RecordingLog log;
    ExtractRequest req = f.request(4, 4);
    // The byte count works out as endPos - startPos + lastFrameLen: here 0 + 417, so the cut is
    // exactly frame 4.
    EXPECT_EQ(readFile(extract(req, log).cutPath),
              slice(f.src.bytes, req.startPos, req.startPos + 416));
    // The length added past the end frame is last_frame_len, also a
    // different one (as read from a record): here 500 bytes.
    req.lastFrameLen = 500;
    EXPECT_EQ(readFile(extract(req, log).cutPath),
              slice(f.src.bytes, req.startPos, req.startPos + 499));
    // Start after end, but a last-frame length long enough: n bytes from start_pos.
    req = f.request(5, 4);
    // For request(5, 4), frame 5 starts at 1769 and frame 4 at 1352, so 1352 - 1769 + 427 = 10
    // bytes are cut, starting at frame 5.
    req.lastFrameLen = 417 + 10;
    EXPECT_EQ(readFile(extract(req, log).cutPath),
              slice(f.src.bytes, req.startPos, req.startPos + 9));
}

TEST(Extract, AnExistingCutIsReplacedWhole) {
    Fixture f;
    // The older files are longer than the new ones. A cut of exactly 417 bytes, with no trailing
    // 'z' bytes, shows the files were replaced whole rather than overwritten in place.
    writeFile(f.dir.file("曲 名-(2-2).mp3"), Bytes(5000, 'z'));
    writeFile(f.dir.file("曲 名-(2-2).ini"), Bytes(5000, 'z'));
    RecordingLog log;
    const ExtractResult r = extract(f.request(2, 2), log);
    // Frame 2 starts at 100 + 417 + 1 = 518. For a one-frame range, the start and end positions in
    // the record are equal.
    EXPECT_EQ(readFile(r.cutPath), slice(f.src.bytes, 518, 518 + 416));
    EXPECT_EQ(readFile(r.recordPath), f.sourcePath + "\r\nmp3\r\n 518 \r\n 518 \r\n 417 \r\n");
}

TEST(Extract, RefusalsWriteNoFile) {
    struct Case {
        const char* what;
        int32_t start, end, lastFrameLen;
        int truncateTo;  // -1: source as is; -2: source removed
        const char* message;
    };
    // By the byte-count rule: 6..3 gives 935 - 2186 + 417 = -834; 3..3 with a length of 0 gives 0;
    // 3..4 with -417 gives 417 - 417 = 0. In the last case the range ends at byte 100 + 12 * 417 =
    // 5104, but the file is cut to 5103 bytes.
    const Case cases[] = {
        {"start after end", 6, 3, 417, -1, "取り出すバイト数が0以下です"},
        {"zero last-frame length, one frame", 3, 3, 0, -1, "取り出すバイト数が0以下です"},
        {"negative last-frame length", 3, 4, -417, -1, "取り出すバイト数が0以下です"},
        {"source missing", 3, 6, 417, -2,
         "取り出し元のファイルを開けません。取り出しを中止します。("},
        {"source shorter than the range", 3, 12, 417, 100 + 12 * 417 - 1,
         "取り出し元のファイルが解析した時より短く"},
    };
    for (const Case& c : cases) {
        Fixture f;
        ExtractRequest req = f.request(c.start, c.end);
        req.lastFrameLen = c.lastFrameLen;
        if (c.truncateTo == -2) std::filesystem::remove(f.sourcePath);
        if (c.truncateTo >= 0) writeFile(f.sourcePath, f.src.bytes.substr(0, c.truncateTo));
        // The names are taken after the source was altered, so the later check shows that extract
        // itself added nothing.
        const auto before = f.dir.names();
        RecordingLog log;
        const ExtractResult r = extract(req, log);
        EXPECT_FALSE(r.written) << c.what;
        EXPECT_TRUE(r.cutPath.empty()) << c.what;
        ASSERT_EQ(log.lines.size(), 1u) << c.what;
        // rfind(message, 0) == 0 only tests that the line starts with message; any text after it,
        // such as a system error, is not compared.
        EXPECT_EQ(log.lines[0].rfind(c.message, 0), 0u) << c.what << ": " << log.lines[0];
        EXPECT_EQ(f.dir.names(), before) << c.what;
    }
}

TEST(Extract, WriteFailuresLeaveNothingHalfWritten) {
    {
        // The cut fails part way: no cut, no record, an older cut kept as it was.
        Fixture f;
        writeFile(f.dir.file("曲 名-(1-12).mp3"), "older");
        FailingFileSystem fs;
        // The whole-file cut is 12 * 417 = 5004 bytes, so failing after 1000 bytes stops it part
        // way.
        fs.failWriteAfter = 1000;
        RecordingLog log;
        EXPECT_FALSE(extract(f.request(1, 12), log, fs).written);
        EXPECT_EQ(log.lines, Lines{"ファイルのコピーに失敗しました。取り出しを中止します。"
                                  "(ディスクの空き容量が足りません)"});
        // The older cut keeps its content and no other name appears, so a failed write neither
        // replaces the existing cut nor leaves a partial file in the folder.
        EXPECT_EQ(readFile(f.dir.file("曲 名-(1-12).mp3")), "older");
        EXPECT_EQ(f.dir.names(), (std::set<std::string>{"曲 名.mp3", "曲 名-(1-12).mp3"}));
    }
    {
        // The cut cannot be created at all.
        Fixture f;
        FailingFileSystem fs;
        // Only the cut's creation fails; the source is still opened and read.
        fs.failCreateFor = ".mp3";
        RecordingLog log;
        EXPECT_FALSE(extract(f.request(1, 12), log, fs).written);
        EXPECT_EQ(
            log.lines,
            Lines{
                "取り出したファイルを書き込めません。取り出しを中止します。(テスト用の失敗です)"});
        // No record appears either: nothing is written for the record once the cut fails.
        EXPECT_EQ(f.dir.names(), std::set<std::string>{"曲 名.mp3"});
    }
}

TEST(Extract, ARecordThatCannotBeWrittenNeverLeavesAnOlderOneBesideTheCut) {
    // An older cut and record of the same name lie in the folder. The record
    // fails either in its temporary file (nothing is committed: the older
    // pair stays as it was) or at its commit, after the new cut was
    // committed (the older record would describe another cut: removed).
    struct Case {
        const char* what;
        bool failCommit;  // else the record's write fails
        bool olderRecord;
        bool written;
        Lines lines;  // "@" stands for the cut's path
        std::set<std::string> names;
    };
    const std::string cutName = "曲 名-(1-12).mp3", recordName = "曲 名-(1-12).ini";
    const Case cases[] = {
        {"write fails",
         false,
         true,
         false,
         {"INIファイルを書き込めません。取り出しを中止します。(ディスクの空き容量が足りません)"},
         {"曲 名.mp3", cutName, recordName}},
        {"commit fails, older record",
         true,
         true,
         true,
         {"INIファイルを書き込めません。(書き込みに失敗しました)",
          "古いINIファイルを削除しました。(RECORD)", "@に取り出しました"},
         {"曲 名.mp3", cutName}},
        {"commit fails, no older record",
         true,
         false,
         true,
         {"INIファイルを書き込めません。(書き込みに失敗しました)", "@に取り出しました"},
         {"曲 名.mp3", cutName}},
    };
    for (const Case& c : cases) {
        Fixture f;
        writeFile(f.dir.file(cutName), "older cut");
        if (c.olderRecord) writeFile(f.dir.file(recordName), "older record");
        FailingFileSystem fs;
        fs.failWriterNumber = 1;  // the record's writer; the cut's is number 0
        if (c.failCommit) {
            fs.failCommit = true;
        } else {
            // Ten bytes into the record's temporary file, before anything of this extraction is
            // committed.
            fs.failWriteAfter = 10;
        }
        RecordingLog log;
        const ExtractResult r = extract(f.request(1, 12), log, fs);
        EXPECT_EQ(r.written, c.written) << c.what;
        // recordFailed is set exactly in the cases where the cut was committed but its record was
        // not.
        EXPECT_EQ(r.recordFailed, c.written) << c.what;
        EXPECT_TRUE(r.recordPath.empty()) << c.what;
        Lines expected;
        // Each Fixture's folder differs, so the cut's and record's real paths are substituted into
        // the expected lines here.
        for (std::string line : c.lines) {
            if (line[0] == '@') line.replace(0, 1, f.dir.file(cutName));
            if (const auto at = line.find("RECORD"); at != std::string::npos)
                line.replace(at, 6, f.dir.file(recordName));
            expected.push_back(line);
        }
        EXPECT_EQ(log.lines, expected) << c.what;
        EXPECT_EQ(f.dir.names(), c.names) << c.what;
        // The old cut's content is gone exactly when written is true, that is, when the new cut
        // was committed.
        EXPECT_EQ(readFile(f.dir.file(cutName)) == "older cut", !c.written) << c.what;
    }
}

namespace {

// Extracts frames start..end, puts edited in place of the cut, and replaces.
struct SpliceRun {
    Fixture f;
    ExtractResult cut;
    Bytes edited;
    RecordingLog log;
    ReplaceResult result;

    // The Fixture has already written its own 12-frame source. Assigning src and writing it again
    // makes the test's source the one that both extract and replaceFromRecord see. The extraction
    // uses a separate log, so log holds only the replacement's lines. Writing edited over the cut
    // plays the user's edit of the extracted file.
    SpliceRun(int32_t start, int32_t end, const Bytes& editedCut, const Source& src,
              analysis::FrameKind kind = kL3Kind)
        : edited(editedCut) {
        f.src = src;
        f.kind = kind;
        writeFile(f.sourcePath, src.bytes);
        RecordingLog extractLog;
        cut = extract(f.request(start, end), extractLog);
        writeFile(cut.cutPath, edited);
    }
    // Replaces from the record the extraction wrote; a test can rewrite the record first or pass a
    // FailingFileSystem.
    void run(analysis::FileSystem& fs = analysis::realFileSystem()) {
        result = replaceFromRecord(cut.recordPath, log, fs);
    }
    // The path every test expects the replacement's output under, beside the source.
    std::string outPath() const { return f.dir.file("曲 名-rep.mp3"); }
    // The source and the edited cut hold the bytes they held before.
    bool inputsUnchanged() const {
        return readFile(f.sourcePath) == f.src.bytes && readFile(cut.cutPath) == edited;
    }
};

// Builds count frames of kL3FrameLen bytes each with makeFrame, all with the same header; the
// third argument, 100 + k, differs from frame to frame.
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
    // Frames 3..6 of the source are replaced by six edited frames.
    SpliceRun s(3, 6, edited, src);
    s.run();
    ASSERT_TRUE(s.result.written);
    EXPECT_TRUE(s.result.recordRead);
    // The record's fifth value, which the extraction wrote as 417.
    EXPECT_EQ(s.result.lastFrameLen, 417);
    EXPECT_EQ(s.result.outputPath, s.outPath());
    EXPECT_EQ(s.log.lines, kFullSteps);
    // frameIndex is 0-based, so frameIndex[2] is frame 3's 1-based position, 935. tailPos is the
    // first byte after frame 6: 2186 + 417 = 2603. The output is bytes 1..934, then the edited
    // cut, then bytes 2603 onward; substr takes 0-based offsets, hence the - 1.
    const int32_t startPos = src.frameIndex[2], tailPos = src.frameIndex[5] + 417;
    EXPECT_EQ(readFile(s.outPath()),
              src.bytes.substr(0, startPos - 1) + edited + src.bytes.substr(tailPos - 1));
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
        EXPECT_EQ(s.log.lines,
                  (Lines{"置き換え処理 1/3 skip", "置き換え処理 2/3 start", "置き換え処理 2/3  end",
                         "置き換え処理 3/3 start", "置き換え処理 3/3 end"}));
        // Frames 5..8 of the source follow the edited cut.
        EXPECT_EQ(readFile(s.outPath()), edited + src.bytes.substr(4 * 417));
    }
    {
        // Cut to the last frame of a file without a tag: T is the length + 1.
        const Source src = makeSource(Bytes(50, 'h'), 8, "");
        const Bytes edited = framesWithHeader(kL3Header, 3);
        SpliceRun s(5, 8, edited, src);
        s.run();
        EXPECT_EQ(s.log.lines,
                  (Lines{"置き換え処理 1/3 start", "置き換え処理 1/3 end", "置き換え処理 2/3 start",
                         "置き換え処理 2/3  end", "置き換え処理 3/3 skip"}));
        // The tail would start at 50 + 8 * 417 + 1 = 3387, one past the file's 3386 bytes. So
        // there is no tail, and step 3 logs a skip.
        EXPECT_EQ(readFile(s.outPath()), src.bytes.substr(0, 50 + 4 * 417) + edited);
    }
    {
        // Cut to the last frame in front of an ID3v1 tag: the tag is the tail.
        const Source src = makeSource(Bytes(50, 'h'), 8, id3v1Tag());
        const Bytes edited = framesWithHeader(kL3Header, 3);
        SpliceRun s(5, 8, edited, src);
        s.run();
        EXPECT_EQ(s.log.lines, kFullSteps);
        // The tag follows frame 8 and is the whole tail, so all three steps run.
        EXPECT_EQ(readFile(s.outPath()), src.bytes.substr(0, 50 + 4 * 417) + edited + id3v1Tag());
    }
}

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
    // Each refusal logs the same first line, then one line for each group that differs, in the
    // order the cases list them: layer, bitrate or sampling rate, channel mode.
    const Source src = makeSource(Bytes(100, '\x11'), 12, id3v1Tag());
    for (const auto& c : cases) {
        SpliceRun s(3, 6, framesWithHeader(c.header, 4), src);
        s.run();
        // The record is read before the headers are compared, so recordRead and lastFrameLen are
        // set even on a refusal.
        EXPECT_TRUE(s.result.recordRead) << c.what;
        EXPECT_EQ(s.result.lastFrameLen, 417) << c.what;
        if (c.lines.empty()) {
            EXPECT_TRUE(s.result.written) << c.what;
            EXPECT_EQ(s.log.lines, kFullSteps) << c.what;
        } else {
            EXPECT_FALSE(s.result.written) << c.what;
            EXPECT_EQ(s.log.lines, c.lines) << c.what;
            EXPECT_FALSE(std::filesystem::exists(s.outPath())) << c.what;
            // A refusal writes no output and leaves both the source and the edited cut as they
            // were.
            EXPECT_TRUE(s.inputsUnchanged()) << c.what;
        }
    }
}

TEST(Replace, ShortEditedCutComparesZerosPastItsEnd) {
    // Two bytes: the compare reads byte 2 and two zeros; accepted when the
    // source's header has zeros there too.
    const Source src = makeSource("", 4, "", Bytes("\xFF\xF9\x00\x00", 4));
    // Frames 2..3 of a four-frame source with nothing around them are replaced by a two-byte
    // edited cut.
    SpliceRun s(2, 3, Bytes("\xFF\xF9", 2), src, {0, 44100});
    s.run();
    EXPECT_TRUE(s.result.written);
    // The output holds frame 1 (417 bytes), the two edited bytes, then frame 4 onward.
    EXPECT_EQ(readFile(s.outPath()),
              src.bytes.substr(0, 417) + "\xFF\xF9" + src.bytes.substr(3 * 417));
}

TEST(Replace, AnExistingOutputIsReplacedWhole) {
    const Source src = makeSource(Bytes(10, 'h'), 6, "");
    SpliceRun s(2, 3, framesWithHeader(kL3Header, 1), src);
    // The old output is far longer than the result, so any leftover 'o' would show an in-place
    // overwrite rather than a whole replacement.
    writeFile(s.outPath(), Bytes(100000, 'o'));
    s.run();
    EXPECT_EQ(readFile(s.outPath()),
              src.bytes.substr(0, 10 + 417) + s.edited + src.bytes.substr(10 + 3 * 417));
}

TEST(Replace, RefusalsWriteNothing) {
    const Source src = makeSource(Bytes(100, '\x11'), 12, id3v1Tag());
    const int64_t len = static_cast<int64_t>(src.bytes.size());
    struct Case {
        const char* what;
        std::string record;  // empty: keep the extraction's record
        int change;          // 0 none, 1 remove source, 2 remove cut, 3 empty cut
        bool recordRead;
        const char* message;  // start of the one log line
    };
    // Builds a five-line record with a "@SRC@" placeholder for the path; the test then tries
    // out-of-range positions by passing in start, end and last-frame length.
    const auto rec = [&](int64_t start, int64_t end, int64_t last) {
        return "@SRC@\r\nmp3\r\n " + std::to_string(start) + " \r\n " + std::to_string(end) +
               " \r\n " + std::to_string(last) + " \r\n";
    };
    // The first two cases break the record's shape: recordRead stays false, and the message names
    // the bad line. The rest read the record and reject its positions. The tail starts at end +
    // last: len - 100 + 102 = len + 2, past the len + 1 that a cut to the end is allowed; -300 +
    // 200 = -100, before byte 1; 500 + 417 = 917, before the start at 1000.
    const Case cases[] = {
        {"record of four lines", "@SRC@\r\nmp3\r\n 101 \r\n 518 \r\n", 0, false,
         "INIファイルを読み込めません。置き換えを中止します。(5行目"},
        {"record with a word for a number", "@SRC@\r\nmp3\r\n 101 \r\nabc\r\n 417 \r\n", 0, false,
         "INIファイルを読み込めません。置き換えを中止します。(4行目"},
        {"source missing", "", 1, true,
         "取り出し元のファイルを開けません。置き換えを中止します。("},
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
            // Only the first five characters, "@SRC@", are replaced with the source path.
            content.replace(0, 5, s.f.sourcePath);
            writeFile(s.cut.recordPath, content);
        }
        if (c.change == 1) std::filesystem::remove(s.f.sourcePath);
        if (c.change == 2) std::filesystem::remove(s.cut.cutPath);
        if (c.change == 3) writeFile(s.cut.cutPath, "");
        // The names are taken after the changes, so only what the replacement adds would show.
        const auto before = s.f.dir.names();
        s.run();
        EXPECT_FALSE(s.result.written) << c.what;
        EXPECT_EQ(s.result.recordRead, c.recordRead) << c.what;
        ASSERT_EQ(s.log.lines.size(), 1u) << c.what;
        EXPECT_EQ(s.log.lines[0].rfind(c.message, 0), 0u) << c.what << ": " << s.log.lines[0];
        EXPECT_EQ(s.f.dir.names(), before) << c.what;
        // Inputs are compared only where the case left them alone; the other cases removed or
        // emptied one on purpose.
        if (c.change == 0) {
            EXPECT_TRUE(s.inputsUnchanged()) << c.what;
        }
    }
    // A record that does not exist at all.
    RecordingLog log;
    // A record path in a folder that does not exist is refused without reading anything, with a
    // single log line.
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
    std::filesystem::rename(s.cut.recordPath, renamed);
    // With the record renamed to "-rep.ini", replace looks for the edited cut at "-rep.mp3", which
    // is also the output path. The cut is moved there so that it exists.
    std::filesystem::rename(s.cut.cutPath, s.outPath());
    s.result = replaceFromRecord(renamed, s.log);
    EXPECT_FALSE(s.result.written);
    ASSERT_EQ(s.log.lines.size(), 1u);
    EXPECT_EQ(s.log.lines[0].rfind("書き込み先が取り出し元か書き戻すファイルと同じです。", 0), 0u);
    // The refusal comes before any write, so the edited cut at the output path keeps its bytes.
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
        // An older output exists beforehand; every failure must leave it as it was.
        writeFile(s.outPath(), "older");
        FailingFileSystem fs;
        fs.failWriteAfter = c.failAfter;
        fs.failCommit = c.failCommit;
        if (c.failCreate) fs.failCreateFor = "-rep.mp3";
        s.run(fs);
        EXPECT_FALSE(s.result.written) << c.what;
        EXPECT_TRUE(s.result.recordRead) << c.what;
        EXPECT_EQ(s.log.lines, c.lines) << c.what;
        EXPECT_EQ(readFile(s.outPath()), "older") << c.what;
        EXPECT_TRUE(s.inputsUnchanged()) << c.what;
        // The folder holds the same four names in every case, so no temporary file is left behind.
        EXPECT_EQ(s.f.dir.names(), (std::set<std::string>{"曲 名.mp3", "曲 名-(3-6).mp3",
                                                          "曲 名-(3-6).ini", "曲 名-rep.mp3"}))
            << c.what;
    }
}

TEST(Replace, TheRecordsLastFrameLengthServesTheNextExtraction) {
    // A refused replacement still hands back the record's fifth value; the
    // window's next extraction then cuts with it.
    const Source src = makeSource(Bytes(100, '\x11'), 12, "");
    // The same header as the "layer" case, so the replacement is refused after the record is read.
    SpliceRun s(3, 6, framesWithHeader(Bytes("\xFF\xFD\x90\x44", 4), 4), src);
    std::string content = readFile(s.cut.recordPath);
    // rfind finds the fifth value: the positions 935 and 2186 do not contain " 417 ".
    content.replace(content.rfind(" 417 "), 5, " 300 ");
    writeFile(s.cut.recordPath, content);
    s.run();
    EXPECT_FALSE(s.result.written);
    ASSERT_TRUE(s.result.recordRead);
    EXPECT_EQ(s.result.lastFrameLen, 300);
    ExtractRequest next = s.f.request(8, 9);
    next.lastFrameLen = s.result.lastFrameLen;
    RecordingLog log;
    const ExtractResult r = extract(next, log);
    // For frames 8..9, endPos - startPos is 417; the record's 300 is added, giving 717 bytes.
    EXPECT_EQ(readFile(r.cutPath).size(), 417u + 300u);
}
