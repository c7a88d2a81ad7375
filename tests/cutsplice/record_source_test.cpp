// What write-back checks of the source a cut record names: the CRC-32 of the
// cut's range, and the source found beside its record after the folder moved.
#include <gtest/gtest.h>

#include <filesystem>

#include "crc32.h"
#include "cutsplice.h"
#include "failing_fs.h"
#include "test_util.h"

using namespace splicora;
using namespace splicora::cutsplice;
using namespace splicora::testing;
using Lines = std::vector<std::string>;

namespace {
std::span<const uint8_t> asSpan(const Bytes& b) {
    return {reinterpret_cast<const uint8_t*>(b.data()), b.size()};
}
}  // namespace

TEST(Crc32, KnownCheckValuesAndPiecewiseFeeding) {
    EXPECT_EQ(crcOf(""), 0u);
    EXPECT_EQ(crcOf("123456789"), 0xCBF43926u);
    EXPECT_EQ(crcOf("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
    // Long spans go in four interleaved streams, short ones byte by byte and
    // eight bytes a step: all give the same as feeding the bytes in small
    // pieces, whatever the split.
    Bytes data;
    for (int i = 0; i < 10007; ++i) data += static_cast<char>(i * 37 + i / 7);
    uint32_t inPieces = 0;
    for (size_t at = 0; at < data.size(); at += 999)
        inPieces = crc32(asSpan(data.substr(at, 999)), inPieces);
    const uint32_t whole = crcOf(data);
    EXPECT_EQ(whole, 0x3DCB0886u);  // as zlib's crc32() gives it
    EXPECT_EQ(whole, inPieces);
    for (size_t split : {0, 1, 7, 8, 9, 15, 500, 4095, 4096, 5003, 10006, 10007}) {
        EXPECT_EQ(crc32(asSpan(data).subspan(split), crcOf(data.substr(0, split))), whole) << split;
    }
}

namespace {

// A source and its cut of frames 3..6 in folder "old", the folder then renamed "new".
struct MovedFolder {
    TempDir dir;
    Source src = makeSource(Bytes(100, '\x11'), 12, id3v1Tag());
    std::string oldSource = dir.file("old/曲 名.mp3"), newSource = dir.file("new/曲 名.mp3");
    std::string record = dir.file("new/曲 名-(3-6).ini");
    MovedFolder() {
        std::filesystem::create_directory(dir.file("old"));
        writeFile(oldSource, src.bytes);
        RecordingLog log;
        if (!extract(requestFor(oldSource, src, 3, 6), log).written) return;
        std::filesystem::rename(dir.file("old"), dir.file("new"));
    }
};

}  // namespace

TEST(RecordSource, AMovedFolderIsSplicedFromBesideTheRecordWithEveryCheck) {
    const std::string beside =
        "取り出し元のファイルがINIファイルに書かれた場所にないため、INIファイルと同じフォルダーにあ"
        "る同じ名前のファイルを使います。(";
    struct Case {
        const char* what;
        int change;  // 0 none, 1 a byte in the range, 2 no frame at start_pos, 3 source removed
        std::string next;  // the line after the one saying where the source was found
    };
    const Case cases[] = {
        {"moved whole", 0, kFullSteps[0]},
        {"source changed inside the range", 1,
         "取り出し元のファイルが取り出した時と変わっています(取り出した範囲のCRC-32がINIファイルと"
         "合いません)。置き換えを中止します。"},
        {"no frame at start_pos", 2,
         "INIファイルを読み込めません。置き換えを中止します。("
         "取り出し元の開始位置にフレームがありません)"},
        {"source in neither place", 3, ""},
    };
    for (const Case& c : cases) {
        MovedFolder m;
        Bytes bytes = m.src.bytes;
        if (c.change == 1) bytes[m.src.frameIndex[3] - 1 + 200] ^= 0x40;
        if (c.change == 2) bytes[m.src.frameIndex[2] - 1] = 0;
        writeFile(m.newSource, bytes);
        if (c.change == 3) std::filesystem::remove(m.newSource);
        // The refusal names both places looked at.
        const Lines expected =
            c.change == 3 ? Lines{"取り出し元のファイルが見つかりません。置き換えを中止します。(" +
                                  m.oldSource + "、" + m.newSource + ")"}
                          : Lines{beside + m.newSource + ")", c.next};
        const auto before = namesIn(m.dir.file("new"));
        RecordingLog log;
        const ReplaceResult r = replaceFromRecord(m.record, log);
        ASSERT_GE(log.lines.size(), expected.size()) << c.what;
        EXPECT_EQ(Lines(log.lines.begin(), log.lines.begin() + expected.size()), expected)
            << c.what;
        EXPECT_EQ(r.written, c.change == 0) << c.what;
        if (r.written) {
            EXPECT_EQ(r.outputPath, m.dir.file("new/曲 名-rep.mp3"));
            EXPECT_EQ(readFile(r.outputPath), m.src.bytes);
        } else {
            EXPECT_EQ(namesIn(m.dir.file("new")), before) << c.what;
        }
        EXPECT_FALSE(std::filesystem::exists(m.dir.file("old"))) << c.what;
    }
}

TEST(RecordSource, ARecordWithoutItsSixthLineIsTakenAsBefore) {
    // A record of an older version: the source changed inside the range is
    // not noticed (nothing to compare with), the frames still are.
    TaggedSource f;
    RecordingLog log;
    const ExtractResult cut = extract(f.request(3, 6), log);
    Bytes record = readFile(cut.recordPath);
    record.erase(record.rfind(" \r\n", record.size() - 4) + 3);
    writeFile(cut.recordPath, record);
    Bytes changed = f.src.bytes;
    changed[f.src.frameIndex[3] - 1 + 200] ^= 0x40;
    writeFile(f.sourcePath, changed);
    const ReplaceResult r = replaceFromRecord(cut.recordPath, log);
    ASSERT_TRUE(r.written);
    EXPECT_EQ(readFile(r.outputPath), changed.substr(0, f.src.frameIndex[2] - 1) +
                                          readFile(cut.cutPath) +
                                          changed.substr(f.src.frameIndex[5] + 417 - 1));
}

TEST(RecordSource, AChangedRangeFoundBesideTheCopiesCommitsNothing) {
    // The range is checked on a second reader while the copies run: the
    // output's temporary file exists by then, and goes again. Whatever else
    // fails meanwhile, the log holds only the refusal, as when the check
    // came before the copies.
    struct Case {
        const char* what;
        int64_t failWriteAfter;  // -1: the copies succeed
        bool failCommit;
    };
    const Case cases[] = {
        {"copies succeed", -1, false},
        {"a copy fails", 500, false},
        {"the commit would fail", -1, true},
    };
    for (const Case& c : cases) {
        TaggedSource f;
        RecordingLog log;
        const ExtractResult cut = extract(f.request(3, 6), log);
        ASSERT_TRUE(cut.written);
        Bytes changed = f.src.bytes;
        changed[f.src.frameIndex[4] - 1 + 50] ^= 0x01;
        writeFile(f.sourcePath, changed);
        const auto before = f.dir.names();
        FailingFileSystem fs;
        fs.failWriteAfter = c.failWriteAfter;
        fs.failCommit = c.failCommit;
        RecordingLog replaceLog;
        const ReplaceResult r = replaceFromRecord(cut.recordPath, replaceLog, fs);
        EXPECT_FALSE(r.written) << c.what;
        EXPECT_TRUE(r.existingOutput.empty()) << c.what;
        EXPECT_EQ(replaceLog.lines,
                  Lines{"取り出し元のファイルが取り出した時と変わっています(取り出した範囲のCRC-"
                        "32がINIファイルと合いません)。置き換えを中止します。"})
            << c.what;
        EXPECT_EQ(fs.createdTargets.size(), 1u) << c.what;
        EXPECT_EQ(fs.commits, 0) << c.what;
        EXPECT_EQ(f.dir.names(), before) << c.what;
    }
}
