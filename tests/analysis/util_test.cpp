// Character-wise path helpers and the reader's reads past the end.
#include <gtest/gtest.h>

#include "file_io.h"
#include "mpeg_builder.h"
#include "utf8.h"

namespace splicora::analysis {
namespace {

// These helpers count UTF-8 characters, not bytes. Dropping 4 from "/a/曲.曲曲曲" removes ".曲曲曲",
// which is ten bytes. Asking for more characters than the string has gives an empty string when
// dropping and the whole string when taking.
TEST(Utf8, LastCharactersCountCharactersNotBytes) {
    EXPECT_EQ(dropLastChars("D:/music/song.mp3", 4), "D:/music/song");
    EXPECT_EQ(lastChars("D:/music/song.mp3", 3), "mp3");
    EXPECT_EQ(dropLastChars("/音楽/曲あ.mp3", 4), "/音楽/曲あ");
    EXPECT_EQ(dropLastChars("/a/曲.曲曲曲", 4), "/a/曲");
    EXPECT_EQ(lastChars("/a/曲.曲曲曲", 3), "曲曲曲");
    EXPECT_EQ(dropLastChars("abc", 4), "");
    EXPECT_EQ(lastChars("ab", 3), "ab");
    EXPECT_EQ(charCount("あいう"), 3u);
}

// wellFormedLength gives the byte length of the UTF-8 sequence that starts at the given offset, or
// 0 when no well-formed sequence starts there. The cases cover each length up to its largest
// allowed value, plus overlong, surrogate, out-of-range and truncated forms.
TEST(Utf8, WellFormedSequencesAtTheirBoundaries) {
    const struct {
        std::string_view bytes;
        size_t length;  // of the sequence at the first byte; 0: none
    } cases[] = {
        {"a", 1},
        {std::string_view("\0", 1), 1},
        {"\xC3\xA9", 2},
        {"\xE6\x9B\xB2", 3},
        {"\xF0\x9F\x8E\xB5", 4},
        {"\xF4\x8F\xBF\xBF", 4},  // U+10FFFF
        {"\xE9.mp3", 0},          // Latin-1 stray byte
        {"\x80", 0},              // continuation byte alone
        {"\xC0\xAF", 0},          // overlong
        {"\xE0\x80\xAF", 0},      // overlong
        {"\xF0\x80\x80\xAF", 0},  // overlong
        {"\xED\xA0\x80", 0},      // surrogate
        {"\xF4\x90\x80\x80", 0},  // past U+10FFFF
        {"\xE6\x9B", 0},          // cut off
        {"\xFF", 0},
    };
    // The bytes are printed with a failure so the case can be identified.
    for (const auto& c : cases) EXPECT_EQ(wellFormedLength(c.bytes, 0), c.length) << c.bytes;
}

// Reader positions are 1-based: read(4, ...) on bytes 1..5 starts at the value 4. Positions before
// 1 or past the size fill with zeros, and the read still succeeds. read(-1, ...) covers positions
// -1 and 0 (both zero), then 1 and 2.
TEST(FileIo, ReadsPastTheEndAndBeforeTheStartAreZero) {
    testing::TempDir dir;
    const std::string p = dir.write("x.bin", testing::Bytes{1, 2, 3, 4, 5});
    OpenError err;
    auto r = realFileSystem().openReader(p, err);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->size(), 5);
    uint8_t b[4];
    ASSERT_TRUE(r->read(4, b, 4));
    EXPECT_EQ((std::array<uint8_t, 4>{b[0], b[1], b[2], b[3]}),
              (std::array<uint8_t, 4>{4, 5, 0, 0}));
    ASSERT_TRUE(r->read(-1, b, 4));
    EXPECT_EQ((std::array<uint8_t, 4>{b[0], b[1], b[2], b[3]}),
              (std::array<uint8_t, 4>{0, 0, 1, 2}));
    ASSERT_TRUE(r->read(100, b, 4));
    EXPECT_EQ(b[0] | b[1] | b[2] | b[3], 0);
}

// The twin must keep reading the file that was opened, after the original reader is gone and after
// a different, 6-byte file has taken its path.
TEST(FileIo, TwinReadsTheFileItsReaderOpenedAndOutlivesIt) {
    testing::TempDir dir;
    const std::string p = dir.write("x.bin", testing::Bytes{1, 2, 3, 4, 5});
    OpenError err;
    auto r = realFileSystem().openReader(p, err);
    ASSERT_TRUE(r);
    auto twin = r->twin();
    ASSERT_TRUE(twin);
    r.reset();
    // A file put in its place after the open is not what the twin reads.
    std::filesystem::remove(p);
    dir.write("x.bin", testing::Bytes{9, 9, 9, 9, 9, 9});
    EXPECT_EQ(twin->size(), 5);
    uint8_t b[5];
    ASSERT_TRUE(twin->readExact(1, b, 5));
    EXPECT_EQ((std::array<uint8_t, 5>{b[0], b[1], b[2], b[3], b[4]}),
              (std::array<uint8_t, 5>{1, 2, 3, 4, 5}));
}

// The writer's data reaches the target only on commit. A writer dropped inside the block must
// leave the old 3-byte file in place, and the folder must still hold exactly one entry, so no
// temporary file is left behind.
TEST(FileIo, WriterPublishesOnlyOnCommit) {
    testing::TempDir dir;
    const std::string target = dir.write("out.mp3", testing::Bytes{9, 9, 9});
    OpenError err;
    {
        auto w = realFileSystem().createWriter(target, err);
        ASSERT_TRUE(w);
        const uint8_t data[2] = {1, 2};
        ASSERT_TRUE(w->write(data, 2));
        // dropped without commit: the old file stays, no temporary is left
    }
    EXPECT_EQ(testing::readAll(target), (testing::Bytes{9, 9, 9}));
    // std::distance over a directory_iterator counts the entries in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    auto w = realFileSystem().createWriter(target, err);
    const uint8_t data[2] = {1, 2};
    ASSERT_TRUE(w->write(data, 2));
    ASSERT_TRUE(w->commit());
    EXPECT_EQ(testing::readAll(target), (testing::Bytes{1, 2}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A file that appears at the target after the writer was made: a writer told
// to refuse replacing keeps it (a link too, whatever it names) and leaves no
// temporary file; a plain writer replaces it.
TEST(FileIo, NoReplaceCommitKeepsAFileThatAppeared) {
    // In each case the file or link appears after the writer was created and written to, but
    // before commit.
    enum class Appears { Nothing, File, Link };
    const struct {
        const char* what;
        bool refuse;
        Appears appears;
        bool committed;
    } cases[] = {
        {"refusing, nothing there", true, Appears::Nothing, true},
        {"refusing, a file appeared", true, Appears::File, false},
        {"refusing, a link appeared", true, Appears::Link, false},
        {"replacing, a file appeared", false, Appears::File, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir dir;
        const std::string target = dir.file("out.mp3");
        OpenError err;
        auto w = realFileSystem().createWriter(target, err);
        ASSERT_TRUE(w) << err.message;
        if (c.refuse) w->refuseReplace();
        const uint8_t data[3] = {1, 2, 3};
        ASSERT_TRUE(w->write(data, 3));
        if (c.appears == Appears::File) dir.write("out.mp3", testing::Bytes{9});
        // The link points to a name that does not exist. is_symlink, used below, examines the link
        // itself, so a dangling link still counts.
        if (c.appears == Appears::Link) std::filesystem::create_symlink(dir.file("elsewhere"), target);
        EXPECT_EQ(w->commit(), c.committed);
        // In these cases, replaceRefused reports true exactly when commit declined to publish.
        EXPECT_EQ(w->replaceRefused(), !c.committed);
        if (c.committed) {
            EXPECT_EQ(testing::readAll(target), (testing::Bytes{1, 2, 3}));
        } else if (c.appears == Appears::File) {
            EXPECT_EQ(testing::readAll(target), (testing::Bytes{9}));
        } else {
            EXPECT_TRUE(std::filesystem::is_symlink(target));
        }
        // In every case the folder ends up holding only out.mp3: no temporary file and, in the
        // link case, no "elsewhere" created through the link.
        EXPECT_EQ(dir.names(), std::set<std::string>{"out.mp3"});
    }
}

// The writer works inside its folder by the folder's handle: a folder renamed
// while a file is written takes the finished file along, and an abort, or the
// clean-up on a signal, leaves no temporary file in it.
TEST(FileIo, AWriterFollowsItsFolderWhenTheFolderIsRenamed) {
    // The folder is renamed between the write and each of the three endings. Signal stands for the
    // clean-up done by removeLiveTemporaryFiles.
    enum class End { Commit, Abort, Signal };
    for (const End end : {End::Commit, End::Abort, End::Signal}) {
        SCOPED_TRACE(static_cast<int>(end));
        testing::TempDir dir;
        std::filesystem::create_directory(dir.file("before"));
        OpenError err;
        auto w = realFileSystem().createWriter(dir.file("before/out.mp3"), err);
        ASSERT_TRUE(w) << err.message;
        const uint8_t data[3] = {1, 2, 3};
        ASSERT_TRUE(w->write(data, 3));
        std::filesystem::rename(dir.file("before"), dir.file("after"));
        if (end == End::Commit) {
            ASSERT_TRUE(w->commit()) << w->error();
            EXPECT_EQ(testing::readAll(dir.file("after/out.mp3")), (testing::Bytes{1, 2, 3}));
        } else if (end == End::Abort) {
            w->abort();
        } else {
            removeLiveTemporaryFiles();
        }
        std::set<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(dir.file("after")))
            left.insert(e.path().filename().string());
        EXPECT_EQ(left, end == End::Commit ? std::set<std::string>{"out.mp3"}
                                           : std::set<std::string>{});
        // The TempDir root must hold only "after", so nothing recreated "before" at its old path.
        EXPECT_EQ(dir.names(), std::set<std::string>{"after"});
    }
}

TEST(FileIo, PathsWithANulByteNameNoFile) {
    testing::TempDir dir;
    const std::string real = dir.write("victim", testing::Bytes{1, 2, 3});
    // The explicit length 10 keeps the leading NUL and the literal's closing NUL, which a plain
    // C-string constructor would stop at. Cut at the first NUL, the path would name "victim"
    // itself.
    const std::string withNul = real + std::string("\0-rep.mp3", 10);
    OpenError err;
    EXPECT_FALSE(realFileSystem().openReader(withNul, err));
    EXPECT_EQ(err.message, "パスが正しくありません");
    EXPECT_FALSE(realFileSystem().createWriter(withNul, err));
    EXPECT_FALSE(realFileSystem().exists(withNul));
    EXPECT_FALSE(realFileSystem().sameFile(withNul, real));
    // None of the calls above may have opened, replaced or compared the real file through the
    // truncated path; its bytes stay 1, 2, 3.
    EXPECT_EQ(testing::readAll(real), (testing::Bytes{1, 2, 3}));
}

TEST(FileIo, CopyRangeStreamsExactBytes) {
    testing::TempDir dir;
    // 3 MiB of a repeating i*7 pattern, so a shifted or dropped byte shows up as a mismatch.
    testing::Bytes src(3 << 20);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7);
    const std::string p = dir.write("src.bin", src);
    OpenError err;
    auto r = realFileSystem().openReader(p, err);
    auto w = realFileSystem().createWriter(dir.file("dst.bin"), err);
    // The start position is 1-based: 1001 is index 1000 of src, and exactly 2500000 bytes follow.
    ASSERT_TRUE(copyRange(*r, 1001, 2500000, *w));
    ASSERT_TRUE(w->commit());
    EXPECT_EQ(testing::readAll(dir.file("dst.bin")),
              testing::Bytes(src.begin() + 1000, src.begin() + 1000 + 2500000));
}

}  // namespace
}  // namespace splicora::analysis
