// Hostile input and failing file systems against the whole road: analysis,
// extraction and replacement. After every refusal: one clear log line, no
// file written, nothing of the inputs changed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "analysed_request.h"
#include "analysis.h"
#include "cut_record.h"
#include "cutsplice.h"
#include "failing_fs.h"
#include "mpeg_builder.h"
#include "recording_host.h"
#include "recording_log.h"

namespace splicora {
namespace {

using testing::append;
using testing::Bytes;
using testing::l3Frames;
using testing::readAll;
using testing::RecordingLog;
using testing::TempDir;

// A source of 40 frames with an ID3v1 tag, analysed, and its cut of frames
// 5 to 20 with the record beside it.
struct Road {
    // Holds the source, the cut and the record side by side, so names() before and after a call
    // shows whether any output or temporary file was left behind.
    TempDir dir;
    std::string source;
    Bytes sourceBytes;
    analysis::AnalysisResult analysed;
    cutsplice::ExtractResult cut;

    // The analysis result is stored without checking that it completed; requestFor builds every
    // extraction request of these tests from it.
    Road() {
        sourceBytes = l3Frames(40);
        append(sourceBytes, testing::id3v1());
        // The name holds non-ASCII characters and a space, and the record written for a cut starts
        // with this full path.
        source = dir.write("曲 名.mp3", sourceBytes);
        testing::RecordingHost host;
        analysed = analysis::analyse(source, host);
    }
    cutsplice::ExtractRequest request(int32_t start, int32_t end) const {
        return testing::requestFor(source, analysed, start, end);
    }
    // Fills cut with the cut and record paths that the replacement tests then overwrite or read.
    // ASSERT_TRUE inside this void member only returns from the member, so the calling test keeps
    // running after a failed extraction.
    void extract(int32_t start = 5, int32_t end = 20) {
        RecordingLog log;
        cut = cutsplice::extract(request(start, end), log);
        ASSERT_TRUE(cut.written);
    }
};

TEST(Robustness, HostileCutRecordsAreRefusedCleanly) {
    struct Case {
        const char* what;
        std::string sourceLine;  // "@" stands for the real source path
        std::string numbers;
        // False where the record itself is rejected (the NUL and past-32-bits cases), true where
        // it parses but a later check or open fails.
        bool recordRead;
        const char* message;
    };
    const Case cases[] = {
        {"path line of 100,000 characters", std::string(100000, 'a') + ".mp3", " 1 \r\n 418 \r\n 417 \r\n", true,
         "取り出し元のファイルを開けません。置き換えを中止します。(パスが長すぎます)"},
        {"path holding a NUL byte", std::string("@\0.mp3", 6), " 1 \r\n 418 \r\n 417 \r\n", false,
         "INIファイルを読み込めません。置き換えを中止します。(取り出し元のパスにNULがあります)"},
        // Missing there and beside the record: both paths are named, as bytes.
        {"path of broken UTF-8, read as bytes", "/tmp/\xFF\xFE.mp3", " 1 \r\n 418 \r\n 417 \r\n", true,
         "取り出し元のファイルが見つかりません。置き換えを中止します。(/tmp/\xFF\xFE.mp3、@DIR@/\xFF\xFE.mp3)"},
        {"negative last_frame_len", "@", " 1669 \r\n 8340 \r\n-100000 \r\n", true,
         "INIファイルの位置が取り出し元のファイルと合いません。置き換えを中止します。"},
        {"largest positions", "@", " 2147483647 \r\n 2147483647 \r\n 2147483647 \r\n", true,
         "INIファイルの位置が取り出し元のファイルと合いません。置き換えを中止します。"},
        {"least positions", "@", "-2147483647 \r\n-2147483647 \r\n-2147483647 \r\n", true,
         "INIファイルの位置が取り出し元のファイルと合いません。置き換えを中止します。"},
        {"tail past 2^31", "@", " 1669 \r\n 2147483647 \r\n 2147483647 \r\n", true,
         "INIファイルの位置が取り出し元のファイルと合いません。置き換えを中止します。"},
        {"number past 32 bits", "@", " 1669 \r\n 2147483648 \r\n 417 \r\n", false,
         "INIファイルを読み込めません。置き換えを中止します。(4行目の値を読み込めません)"},
    };
    // A fresh road per case, so the record overwritten in one case cannot reach the next.
    for (const Case& c : cases) {
        Road road;
        road.extract();
        std::string line = c.sourceLine;
        // Only a leading @ is replaced. The NUL case keeps its NUL because that string was built
        // with an explicit length of 6, giving the real path, a NUL, then .mp3.
        if (!line.empty() && line[0] == '@') line.replace(0, 1, road.source);
        const std::string record = line + "\r\nmp3\r\n" + c.numbers;
        // Binary mode writes the CRLFs unchanged, and trunc removes the record written by the
        // extraction.
        std::ofstream(road.cut.recordPath, std::ios::binary | std::ios::trunc) << record;
        // Snapshots taken before the call prove that a refused replacement leaves the cut, the
        // source and the folder as they were.
        const Bytes cutBytes = readAll(road.cut.cutPath);
        const auto before = road.dir.names();
        RecordingLog log;
        const auto r = cutsplice::replaceFromRecord(road.cut.recordPath, log);
        EXPECT_FALSE(r.written) << c.what;
        EXPECT_EQ(r.recordRead, c.recordRead) << c.what;
        ASSERT_EQ(log.lines.size(), 1u) << c.what;
        std::string message = c.message;
        // The broken UTF-8 case names both the path from the record and the same file name in the
        // record's folder, which is only known at run time.
        if (const size_t at = message.find("@DIR@"); at != std::string::npos)
            message.replace(at, 5, road.dir.path().string());
        EXPECT_EQ(log.lines[0], message) << c.what;
        EXPECT_EQ(road.dir.names(), before) << c.what;
        EXPECT_EQ(readAll(road.source), road.sourceBytes) << c.what;
        EXPECT_EQ(readAll(road.cut.cutPath), cutBytes) << c.what;
    }
}

TEST(Robustness, HugeListSizeLeavesALengthThatExtractionRefuses) {
    TempDir dir;
    // 300 frames, then a LIST chunk header declaring 0x7FFFFFFF bytes but followed by only 20, so
    // the declared size runs far past the end of the file.
    Bytes data = l3Frames(300);
    append(data, testing::text("LIST"));
    append(data, testing::le32(0x7FFFFFFF));
    append(data, Bytes(20, 0x41));
    const std::string src = dir.write("a.mp3", data);
    testing::RecordingHost host;
    const auto a = analysis::analyse(src, host);
    ASSERT_TRUE(a.complete) << host.log;
    // The analysis still completes; only the last-frame length comes out negative.
    EXPECT_LT(a.lastFrameLen, 0);
    // Only a range that ends at the last frame takes the last-frame length.
    RecordingLog log;
    // The range ends at frame 300, the last one, so the negative length is taken and extraction
    // must refuse with a single line and leave only the source in the folder.
    const auto r = cutsplice::extract(testing::requestFor(src, a, 10, 300), log);
    EXPECT_FALSE(r.written);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(dir.names(), std::set<std::string>{"a.mp3"});
}

TEST(Robustness, SourceDeletedOrShortenedAfterTheAnalysis) {
    for (const bool shorten : {false, true}) {
        Road road;
        if (shorten) {
            // Shortens the source to 4170 bytes after the analysis has recorded its positions.
            ASSERT_EQ(truncate(road.source.c_str(), 417 * 10), 0);
        } else {
            std::filesystem::remove(road.source);
        }
        const auto before = road.dir.names();
        RecordingLog log;
        const auto r = cutsplice::extract(road.request(5, 20), log);
        EXPECT_FALSE(r.written);
        ASSERT_EQ(log.lines.size(), 1u);
        // Only the abort phrase is checked, since the reason differs between a missing and a
        // shortened source.
        EXPECT_NE(log.lines[0].find("取り出しを中止します"), std::string::npos) << log.lines[0];
        EXPECT_EQ(road.dir.names(), before);
    }
}

TEST(Robustness, FullDiskDuringCutAndSpliceKeepsOldOutputs) {
    // The write fails at the very first byte, after one byte, and part way through at 417 * 8 =
    // 3336 bytes.
    for (const int64_t after : {int64_t{0}, int64_t{1}, int64_t{417 * 8}}) {
        Road road;
        road.extract();
        const Bytes oldCut = readAll(road.cut.cutPath);
        // A second cut of the same range onto the existing one, failing part way.
        testing::FailingFileSystem fs;
        // The same failing file system serves both calls below, so extraction and replacement
        // break at the same byte count.
        fs.failWriteAfter = after;
        RecordingLog log;
        auto r = cutsplice::extract(road.request(5, 20), log, fs);
        EXPECT_FALSE(r.written);
        EXPECT_EQ(readAll(road.cut.cutPath), oldCut);
        EXPECT_EQ(log.lines.size(), 1u);

        // A replacement whose output fails part way, over an existing output.
        const std::string out = road.dir.file("曲 名-rep.mp3");
        // Plants an existing output at the name the replacement writes, to show that a failed
        // write leaves it untouched.
        std::ofstream(out) << "old output";
        RecordingLog log2;
        const auto rr = cutsplice::replaceFromRecord(road.cut.recordPath, log2, fs);
        EXPECT_FALSE(rr.written);
        EXPECT_EQ(testing::readAll(out), testing::text("old output"));
        EXPECT_EQ(readAll(road.source), road.sourceBytes);
        EXPECT_EQ(readAll(road.cut.cutPath), oldCut);
        EXPECT_EQ(road.dir.names().size(), 4u);  // source, cut, record, old output: no temporary left
    }
}

TEST(Robustness, ReadOnlyExistingOutputIsReplacedWhole) {
    Road road;
    road.extract();
    const std::string out = road.dir.file("曲 名-rep.mp3");
    std::ofstream(out) << "a read-only file that is longer than nothing at all";
    // Owner read only: the replacement must still succeed and leave the whole new content at this
    // path.
    std::filesystem::permissions(out, std::filesystem::perms::owner_read);
    RecordingLog log;
    const auto r = cutsplice::replaceFromRecord(road.cut.recordPath, log);
    ASSERT_TRUE(r.written);
    EXPECT_EQ(readAll(out), road.sourceBytes);  // unedited cut: the source again
}

TEST(Robustness, FolderWithoutWritePermission) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    Road road;
    // Read and execute without write, so nothing can be created in the folder and the extraction
    // must refuse with an access-denied line.
    std::filesystem::permissions(road.dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    RecordingLog log;
    const auto r = cutsplice::extract(road.request(5, 20), log);
    EXPECT_FALSE(r.written);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("アクセスが拒否されました"), std::string::npos) << log.lines[0];
    // Write permission is restored so the folder can be listed and later removed by TempDir.
    std::filesystem::permissions(road.dir.path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(road.dir.names(), std::set<std::string>{"曲 名.mp3"});
}

}  // namespace
}  // namespace splicora
