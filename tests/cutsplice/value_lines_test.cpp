// The value-per-line format and the cut record.
#include "value_lines.h"

#include <gtest/gtest.h>

#include "cut_record.h"
#include "failing_fs.h"
#include "test_util.h"

using namespace splicora;
using namespace splicora::cutsplice;
using namespace splicora::testing;

// Each value is written alone and then read back as a 32-bit number: a non-negative value gets a
// leading blank, a negative one has its minus in that place, and every number ends with a blank
// and CRLF. For example, 417 gives " 417 \r\n" and -20 gives "-20 \r\n".
TEST(ValueLines, NumbersAreWrittenBetweenABlankOrMinusAndABlank) {
    const struct {
        int64_t value;
        const char* line;
    } cases[] = {
        {0, " 0 \r\n"},
        {1, " 1 \r\n"},
        {417, " 417 \r\n"},
        {-20, "-20 \r\n"},
        {2147483647, " 2147483647 \r\n"},
        {-2147483648LL, "-2147483648 \r\n"},
    };
    for (const auto& c : cases) {
        ValueLinesWriter w;
        w.number(c.value);
        EXPECT_EQ(w.data(), c.line) << c.value;
        ValueLinesReader r(w.data());
        // 7 is in no case, so a read that reports success without storing anything fails the
        // comparison below.
        int32_t back = 7;
        EXPECT_TRUE(r.readInt32(back));
        EXPECT_EQ(back, c.value);
    }
}

// Each line is read by two fresh readers, one as a 16-bit number and one as a 32-bit number.
// Blanks and tabs around the digits and leading zeros are accepted. A plus sign, a minus sign
// alone, a blank after the minus, blanks between digits, letters, an empty line and a value
// outside the target width are all refused.
TEST(ValueLines, NumberReadsAtEachWidth) {
    // line, fits in 16 bits, fits in 32 bits, value
    const struct {
        const char* line;
        bool ok16, ok32;
        int32_t value;
    } cases[] = {
        {"417", true, true, 417},
        {" 417 ", true, true, 417},
        {"\t -20 \t", true, true, -20},
        {"007", true, true, 7},
        {"32767", true, true, 32767},
        {"32768", false, true, 32768},
        {"-32768", true, true, -32768},
        {"-32769", false, true, -32769},
        {"2147483647", false, true, 2147483647},
        {"2147483648", false, false, 0},
        {"-2147483648", false, true, -2147483647 - 1},
        {"99999999999999999999999999", false, false, 0},
        {"", false, false, 0},
        {"   ", false, false, 0},
        {"-", false, false, 0},
        {"- 5", false, false, 0},
        {"+5", false, false, 0},
        {"12a", false, false, 0},
        {"1 2", false, false, 0},
        {"abc", false, false, 0},
    };
    for (const auto& c : cases) {
        // CRLF is appended so that each case is a complete line, as the writer would produce it.
        ValueLinesReader r16(std::string(c.line) + "\r\n");
        int16_t v16 = 0;
        EXPECT_EQ(r16.readInt16(v16), c.ok16) << '"' << c.line << '"';
        // The value is compared only after a successful read. The 0 given for refused cases is not
        // checked, so these cases set no rule for what a failed read leaves in v16 or v32.
        if (c.ok16) {
            EXPECT_EQ(v16, c.value) << c.line;
        }
        ValueLinesReader r32(std::string(c.line) + "\r\n");
        int32_t v32 = 0;
        EXPECT_EQ(r32.readInt32(v32), c.ok32) << '"' << c.line << '"';
        if (c.ok32) {
            EXPECT_EQ(v32, c.value) << c.line;
        }
    }
}

// readText returns the line without its CRLF and keeps leading blanks, commas, quotes and
// backslashes. An empty line is read as an empty string. A final line with no CRLF is still read,
// and after it both text and number reads fail.
TEST(ValueLines, TextIsTheWholeLineAndTheLastLineNeedsNoCrLf) {
    ValueLinesReader r("D:\\a,b\\\"x\".mp3\r\n  lead\r\n\r\n 5 \r\nlast");
    std::string s;
    ASSERT_TRUE(r.readText(s));
    EXPECT_EQ(s, "D:\\a,b\\\"x\".mp3");
    ASSERT_TRUE(r.readText(s));
    EXPECT_EQ(s, "  lead");
    ASSERT_TRUE(r.readText(s));
    EXPECT_EQ(s, "");
    int32_t n = 0;
    ASSERT_TRUE(r.readInt32(n));
    EXPECT_EQ(n, 5);
    ASSERT_TRUE(r.readText(s));
    EXPECT_EQ(s, "last");
    EXPECT_FALSE(r.readText(s));
    EXPECT_FALSE(r.readInt32(n));

    // A number on the final line also needs no CRLF.
    ValueLinesReader numberLast(" 1 \r\n-3");
    ASSERT_TRUE(numberLast.readInt32(n));
    ASSERT_TRUE(numberLast.readInt32(n));
    EXPECT_EQ(n, -3);
}

// The old file is 5000 bytes and the new content is far shorter, so an in-place overwrite would
// leave stale bytes behind. The checks require the whole file to be replaced and no other file
// left in the folder.
TEST(ValueLines, WritingReplacesAnExistingFileWhole) {
    TempDir dir;
    const std::string path = dir.file("v.ini");
    writeFile(path, std::string(5000, 'x'));
    ValueLinesWriter w;
    w.number(1);
    w.text("曲");
    std::string error;
    ASSERT_TRUE(writeValueLinesFile(path, w, analysis::realFileSystem(), &error)) << error;
    EXPECT_EQ(readFile(path), " 1 \r\n曲\r\n");
    EXPECT_EQ(dir.names(), std::set<std::string>{"v.ini"});
}

TEST(ValueLines, FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string path = dir.file("v.ini");
    writeFile(path, "old\r\n");
    ValueLinesWriter w;
    w.text("new and longer");
    // Three failures are injected in turn: a write that fails after 3, a failed commit, and a
    // failed create for the name "v.ini". In each case the call must return false with a message,
    // the old content must stay as it was, and the folder must hold only v.ini.
    for (int mode = 0; mode < 3; ++mode) {
        FailingFileSystem fs;
        if (mode == 0) fs.failWriteAfter = 3;
        if (mode == 1) fs.failCommit = true;
        if (mode == 2) fs.failCreateFor = "v.ini";
        std::string error;
        EXPECT_FALSE(writeValueLinesFile(path, w, fs, &error)) << mode;
        EXPECT_FALSE(error.empty()) << mode;
        EXPECT_EQ(readFile(path), "old\r\n") << mode;
        EXPECT_EQ(dir.names(), std::set<std::string>{"v.ini"}) << mode;
    }
}

// Three cases are refused: a missing file, a file one byte over kMaxFileSize, and a file whose
// read fails through the injected file system. error is cleared between cases, so each message
// comes from its own failure.
TEST(ValueLines, OpenRefusesMissingAndOversizedFiles) {
    TempDir dir;
    std::string error;
    ValueLinesReader r;
    EXPECT_FALSE(r.open(dir.file("none.ini"), analysis::realFileSystem(), &error));
    EXPECT_FALSE(error.empty());
    writeFile(dir.file("big.ini"), std::string(ValueLinesReader::kMaxFileSize + 1, '1'));
    error.clear();
    EXPECT_FALSE(r.open(dir.file("big.ini"), analysis::realFileSystem(), &error));
    EXPECT_FALSE(error.empty());
    FailingFileSystem fs;
    fs.failReadFor = "ok.ini";
    writeFile(dir.file("ok.ini"), " 1 \r\n");
    error.clear();
    EXPECT_FALSE(r.open(dir.file("ok.ini"), fs, &error));
    EXPECT_FALSE(error.empty());
}

// The cut path is the source path minus its last four characters, then "-(start-end).", then the
// source's last three characters. The record path ends in ".ini" instead. For example, "x.mpeg"
// with range 3..9 gives "x.-(3-9).peg". The full-width case shows that the four are counted in
// characters, not UTF-8 bytes.
TEST(CutRecord, NamesLoseFourCharactersAndTakeTheRange) {
    const struct {
        const char* source;
        int32_t start, end;
        const char* cut;
        const char* record;
    } cases[] = {
        {"D:\\music\\song.mp3", 10, 250, "D:\\music\\song-(10-250).mp3",
         "D:\\music\\song-(10-250).ini"},
        {"D:\\a\\x.mpeg", 3, 9, "D:\\a\\x.-(3-9).peg", "D:\\a\\x.-(3-9).ini"},
        {"/音楽/曲 名.mp2", 1, 2, "/音楽/曲 名-(1-2).mp2", "/音楽/曲 名-(1-2).ini"},
        {"/a/ドレミ.ｍｐ３", 7, 7, "/a/ドレミ-(7-7).ｍｐ３", "/a/ドレミ-(7-7).ini"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cutFilePath(c.source, c.start, c.end), c.cut);
        EXPECT_EQ(cutRecordPath(c.source, c.start, c.end), c.record);
    }
}

// The record's lines are the source path, the extension, startPos, endPos and lastFrameLen, with
// the CRC in unsigned decimal as an optional sixth line. 0xFFFFFFFF is written as " 4294967295 ".
// The 300-byte file written first must be fully replaced.
TEST(CutRecord, GoldenBytesAndReadBack) {
    TempDir dir;
    const std::string path = dir.file("曲 名-(1-2).ini");
    writeFile(path, std::string(300, 'o'));  // an older record of the same name
    // Without a CRC the five lines of older versions; with one a sixth, in decimal.
    for (const std::optional<uint32_t> crc : {std::optional<uint32_t>{}, {0xFFFFFFFFu}}) {
        const CutRecord r{"/home/u/音楽/曲 名, live.mp3", "mp3", 1, 418, -20, crc};
        std::string error;
        ASSERT_TRUE(writeCutRecord(path, r, analysis::realFileSystem(), &error)) << error;
        EXPECT_EQ(readFile(path),
                  "/home/u/音楽/曲 名, live.mp3\r\nmp3\r\n 1 \r\n 418 \r\n-20 \r\n" +
                      std::string(crc ? " 4294967295 \r\n" : ""));
        CutRecord back;
        ASSERT_TRUE(readCutRecord(path, back, analysis::realFileSystem(), &error)) << error;
        EXPECT_EQ(back.sourcePath, r.sourcePath);
        EXPECT_EQ(back.extension, "mp3");
        EXPECT_EQ(back.startPos, 1);
        EXPECT_EQ(back.endPos, 418);
        EXPECT_EQ(back.lastFrameLen, -20);
        EXPECT_EQ(back.rangeCrc, crc);
    }
}

// A sixth line that is missing, empty or only blanks gives no CRC. A value above 2147483647 is
// still accepted there, and text after the sixth line is ignored.
TEST(CutRecord, TheSixthLineIsOptional) {
    TempDir dir;
    const struct {
        const char* tail;  // after the fifth line
        std::optional<uint32_t> crc;
    } cases[] = {
        {"", std::nullopt}, {"\r\n", std::nullopt},      {" \t \r\n", std::nullopt},
        {" 0 \r\n", 0u},    {"3735928559", 3735928559u}, {" 12 \r\nanything after\r\n", 12u},
    };
    for (const auto& c : cases) {
        writeFile(dir.file("r.ini"),
                  std::string("/a.mp3\r\nmp3\r\n 1 \r\n 418 \r\n 417 \r\n") + c.tail);
        CutRecord out;
        std::string error;
        EXPECT_TRUE(readCutRecord(dir.file("r.ini"), out, analysis::realFileSystem(), &error))
            << c.tail << error;
        EXPECT_EQ(out.rangeCrc, c.crc) << c.tail;
    }
}

TEST(CutRecord, ReadFailsBeforeTheFifthValueOrOnABadSixth) {
    TempDir dir;
    const char* bad[] = {
        "",
        "/a.mp3\r\nmp3\r\n 1 \r\n 418 \r\n",       // four lines
        "/a.mp3\r\nmp3\r\n 1 \r\n 418 \r\nx\r\n",  // no number in line 5
        "/a.mp3\r\nmp3\r\nabc\r\n 418 \r\n 417 \r\n",
        "/a.mp3\r\nmp3\r\n 1 \r\n 2147483648 \r\n 417 \r\n",
        "/a.mp3\r\nmp3\r\n 1 \r\n 418 \r\n 417 \r\n-1 \r\n",  // no CRC in line 6
        "/a.mp3\r\nmp3\r\n 1 \r\n 418 \r\n 417 \r\n0x1F \r\n",
    };
    for (const char* content : bad) {
        writeFile(dir.file("r.ini"), content);
        CutRecord out;
        // 99 is a sentinel: a failed read must leave lastFrameLen as it was, even where the lines
        // before the bad one parsed.
        out.lastFrameLen = 99;
        std::string error;
        EXPECT_FALSE(readCutRecord(dir.file("r.ini"), out, analysis::realFileSystem(), &error))
            << content;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(out.lastFrameLen, 99);
    }
    writeFile(dir.file("r.ini"), "/a.mp3\r\nmp3\r\n 1 \r\n 418 \r\n 417");
    CutRecord out;
    // A null error pointer is accepted on a successful read, and a fifth line without CRLF still
    // ends the record.
    EXPECT_TRUE(readCutRecord(dir.file("r.ini"), out, analysis::realFileSystem(), nullptr));
    EXPECT_EQ(out.lastFrameLen, 417);
}
