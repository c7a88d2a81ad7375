// Extraction on hand-built sources: the cut, its record and the log line,
// the refusals, and failing writes.
#include <gtest/gtest.h>

#include "cutsplice.h"
#include "failing_fs.h"
#include "test_util.h"

using namespace splicora;
using namespace splicora::cutsplice;
using namespace splicora::testing;
using Lines = std::vector<std::string>;

TEST(Extract, CutRecordAndLogLineAreExact) {
    TaggedSource f;
    RecordingLog log;
    const ExtractResult r = extract(f.request(3, 6), log);
    ASSERT_TRUE(r.written);
    EXPECT_EQ(r.cutPath, f.dir.file("曲 名-(3-6).mp3"));
    EXPECT_EQ(r.recordPath, f.dir.file("曲 名-(3-6).ini"));
    const int32_t startPos = 100 + 2 * 417 + 1, endPos = 100 + 5 * 417 + 1;
    const Bytes cut = slice(f.src.bytes, startPos, endPos + 417 - 1);
    EXPECT_EQ(readFile(r.cutPath), cut);
    // The sixth line: the CRC-32 of the bytes cut.
    EXPECT_EQ(readFile(r.recordPath), f.sourcePath + "\r\nmp3\r\n " + std::to_string(startPos) +
                                          " \r\n " + std::to_string(endPos) + " \r\n 417 \r\n " +
                                          std::to_string(crcOf(cut)) + " \r\n");
    EXPECT_EQ(log.lines, Lines{f.dir.file("曲 名-(3-6).mp3") + "に取り出しました"});
    EXPECT_EQ(readFile(f.sourcePath), f.src.bytes);
    EXPECT_EQ(f.dir.names(),
              (std::set<std::string>{"曲 名.mp3", "曲 名-(3-6).mp3", "曲 名-(3-6).ini"}));
}

TEST(Extract, Check1OnlyATickSuppressesTheRecord) {
    for (int check1 : {0, 1, 2}) {
        TaggedSource f;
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
    TaggedSource f;
    RecordingLog log;
    ExtractRequest req = f.request(4, 4);
    EXPECT_EQ(readFile(extract(req, log).cutPath),
              slice(f.src.bytes, req.startPos, req.startPos + 416));
    // The length added past the end frame is last_frame_len, also a
    // different one (as read from a record): here 500 bytes.
    req.lastFrameLen = 500;
    EXPECT_EQ(readFile(extract(req, log).cutPath),
              slice(f.src.bytes, req.startPos, req.startPos + 499));
    // Start after end, but a last-frame length long enough: n bytes from start_pos.
    req = f.request(5, 4);
    req.lastFrameLen = 417 + 10;
    EXPECT_EQ(readFile(extract(req, log).cutPath),
              slice(f.src.bytes, req.startPos, req.startPos + 9));
}

TEST(Extract, AnExistingCutIsReplacedWhole) {
    TaggedSource f;
    writeFile(f.dir.file("曲 名-(2-2).mp3"), Bytes(5000, 'z'));
    writeFile(f.dir.file("曲 名-(2-2).ini"), Bytes(5000, 'z'));
    RecordingLog log;
    const ExtractResult r = extract(f.request(2, 2), log);
    const Bytes cut = slice(f.src.bytes, 518, 518 + 416);
    EXPECT_EQ(readFile(r.cutPath), cut);
    EXPECT_EQ(readFile(r.recordPath), f.sourcePath + "\r\nmp3\r\n 518 \r\n 518 \r\n 417 \r\n " +
                                          std::to_string(crcOf(cut)) + " \r\n");
}

TEST(Extract, NoClobberKeepsACutOrRecordThatAppearsBeforeTheCommit) {
    // The start check found neither; one of them appears right before its
    // commit. It stays as it is, and nothing of this cut is left beside it.
    const std::string cutName = "曲 名-(1-12).mp3", recordName = "曲 名-(1-12).ini";
    for (const std::string& appears : {cutName, recordName}) {
        SCOPED_TRACE(appears);
        TaggedSource f;
        FailingFileSystem fs;
        fs.beforeCommit = [&](const std::string& target) {
            if (target == f.dir.file(appears)) writeFile(target, "keep");
        };
        ExtractRequest req = f.request(1, 12);
        req.noClobber = true;
        RecordingLog log;
        const ExtractResult r = extract(req, log, fs);
        EXPECT_FALSE(r.written);
        EXPECT_EQ(r.existingOutput, f.dir.file(appears));
        EXPECT_TRUE(log.lines.empty());
        EXPECT_EQ(readFile(f.dir.file(appears)), "keep");
        EXPECT_EQ(f.dir.names(), (std::set<std::string>{"曲 名.mp3", appears}));
    }
}

TEST(Extract, RefusalsWriteNoFile) {
    struct Case {
        const char* what;
        int32_t start, end, lastFrameLen;
        int truncateTo;  // -1: source as is; -2: source removed
        const char* message;
    };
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
        TaggedSource f;
        ExtractRequest req = f.request(c.start, c.end);
        req.lastFrameLen = c.lastFrameLen;
        if (c.truncateTo == -2) std::filesystem::remove(f.sourcePath);
        if (c.truncateTo >= 0) writeFile(f.sourcePath, f.src.bytes.substr(0, c.truncateTo));
        const auto before = f.dir.names();
        RecordingLog log;
        const ExtractResult r = extract(req, log);
        EXPECT_FALSE(r.written) << c.what;
        EXPECT_TRUE(r.cutPath.empty()) << c.what;
        ASSERT_EQ(log.lines.size(), 1u) << c.what;
        EXPECT_EQ(log.lines[0].rfind(c.message, 0), 0u) << c.what << ": " << log.lines[0];
        EXPECT_EQ(f.dir.names(), before) << c.what;
    }
}

TEST(Extract, WriteFailuresLeaveNothingHalfWritten) {
    {
        // The cut fails part way: no cut, no record, an older cut kept as it was.
        TaggedSource f;
        writeFile(f.dir.file("曲 名-(1-12).mp3"), "older");
        FailingFileSystem fs;
        fs.failWriteAfter = 1000;
        RecordingLog log;
        EXPECT_FALSE(extract(f.request(1, 12), log, fs).written);
        EXPECT_EQ(log.lines, Lines{"ファイルのコピーに失敗しました。取り出しを中止します。"
                                  "(ディスクの空き容量が足りません)"});
        EXPECT_EQ(readFile(f.dir.file("曲 名-(1-12).mp3")), "older");
        EXPECT_EQ(f.dir.names(), (std::set<std::string>{"曲 名.mp3", "曲 名-(1-12).mp3"}));
    }
    {
        // The cut cannot be created at all.
        TaggedSource f;
        FailingFileSystem fs;
        fs.failCreateFor = ".mp3";
        RecordingLog log;
        EXPECT_FALSE(extract(f.request(1, 12), log, fs).written);
        EXPECT_EQ(
            log.lines,
            Lines{
                "取り出したファイルを書き込めません。取り出しを中止します。(テスト用の失敗です)"});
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
        TaggedSource f;
        writeFile(f.dir.file(cutName), "older cut");
        if (c.olderRecord) writeFile(f.dir.file(recordName), "older record");
        FailingFileSystem fs;
        fs.failWriterNumber = 1;  // the record's writer; the cut's is number 0
        if (c.failCommit) {
            fs.failCommit = true;
        } else {
            fs.failWriteAfter = 10;
        }
        RecordingLog log;
        const ExtractResult r = extract(f.request(1, 12), log, fs);
        EXPECT_EQ(r.written, c.written) << c.what;
        EXPECT_EQ(r.recordFailed, c.written) << c.what;
        EXPECT_TRUE(r.recordPath.empty()) << c.what;
        Lines expected;
        for (std::string line : c.lines) {
            if (line[0] == '@') line.replace(0, 1, f.dir.file(cutName));
            if (const auto at = line.find("RECORD"); at != std::string::npos)
                line.replace(at, 6, f.dir.file(recordName));
            expected.push_back(line);
        }
        EXPECT_EQ(log.lines, expected) << c.what;
        EXPECT_EQ(f.dir.names(), c.names) << c.what;
        EXPECT_EQ(readFile(f.dir.file(cutName)) == "older cut", !c.written) << c.what;
    }
}
