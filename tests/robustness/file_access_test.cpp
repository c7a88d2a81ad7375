// The real file access under the conditions a user's disk can bring: a
// source that shrinks during a copy, FIFOs and devices at input paths,
// private sources and odd targets, names as long as the file system allows,
// and a first-frame search through a long run of bytes without a frame.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "analysed_request.h"
#include "analysis.h"
#include "cutsplice.h"
#include "failing_fs.h"
#include "mpeg_builder.h"
#include "recording_host.h"
#include "recording_log.h"

namespace splicora {
namespace {

namespace fs = std::filesystem;
using testing::append;
using testing::Bytes;
using testing::l3Frames;
using testing::readAll;
using testing::RecordingLog;
using testing::TempDir;

uint32_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Sets the process's umask for one scope.
class UmaskScope {
  public:
    explicit UmaskScope(mode_t mask) : m_old(::umask(mask)) {}
    ~UmaskScope() { ::umask(m_old); }

  private:
    mode_t m_old;
};

// 4096 bytes of zeros in front of 40 frames and an ID3v1 tag: the first
// frame starts on a page boundary (the kernel copies a range from there), the
// second does not (the buffer copies it).
struct Source {
    TempDir dir;
    std::string path;
    Bytes bytes;
    analysis::AnalysisResult analysed;

    explicit Source(const std::string& name = "src.mp3") {
        bytes = Bytes(4096, 0);
        append(bytes, l3Frames(40));
        append(bytes, testing::id3v1());
        path = dir.write(name, bytes);
        testing::RecordingHost host;
        analysed = analysis::analyse(path, host);
        EXPECT_TRUE(analysed.complete) << host.log;
    }
    cutsplice::ExtractRequest request(int32_t start, int32_t end, int check1 = 0) const {
        return testing::requestFor(path, analysed, start, end, check1);
    }
    cutsplice::ExtractResult extract(int32_t start, int32_t end) const {
        RecordingLog log;
        const auto r = cutsplice::extract(request(start, end), log);
        EXPECT_TRUE(r.written) << (log.lines.empty() ? "" : log.lines.back());
        return r;
    }
};

TEST(FileAccess, ASourceThatShrinksDuringTheCopyFailsTheCopy) {
    const std::string shrunk = "(ファイルが途中で短くなりました)";
    struct Case {
        const char* what;
        bool replace;  // else extract
        int32_t start;
        int64_t truncateTo;  // the source's new length, set as the output is created
        std::string line;
    };
    // Frames 1 to 20 start at 4097, on a page boundary; frame 2 does not.
    const Case cases[] = {
        {"extract, kernel copy", false, 1, 4096 + 417 * 10,
         "ファイルのコピーに失敗しました。取り出しを中止します。" + shrunk},
        {"extract, buffer copy", false, 2, 4096 + 417 * 10,
         "ファイルのコピーに失敗しました。取り出しを中止します。" + shrunk},
        {"replace, head by the kernel", true, 2, 2000,
         "ファイルのコピーに失敗しました。置き換えを中止します。" + shrunk},
        {"replace, tail by the buffer", true, 2, 4096 + 417 * 30,
         "ファイルのコピーに失敗しました。置き換えを中止します。" + shrunk},
    };
    for (const Case& c : cases) {
        Source src;
        testing::FailingFileSystem failing;
        failing.beforeCreate = [&](const std::string&) {
            ASSERT_EQ(::truncate(src.path.c_str(), c.truncateTo), 0);
        };
        RecordingLog log;
        std::set<std::string> before;
        bool written = false;
        if (c.replace) {
            const auto cut = src.extract(c.start, 20);
            before = src.dir.names();
            written = cutsplice::replaceFromRecord(cut.recordPath, log, failing).written;
        } else {
            before = src.dir.names();
            written = cutsplice::extract(src.request(c.start, 20), log, failing).written;
        }
        EXPECT_FALSE(written) << c.what;
        ASSERT_FALSE(log.lines.empty()) << c.what;
        EXPECT_EQ(log.lines.back(), c.line) << c.what;
        EXPECT_EQ(src.dir.names(), before) << c.what;  // no output, no temporary file
    }
}

TEST(FileAccess, ReaderNeverServesBytesOfAnEarlierWindow) {
    TempDir dir;
    Bytes data(3 << 20);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 251 + 1);
    const std::string path = dir.write("a.bin", data);
    analysis::OpenError err;
    auto reader = analysis::realFileSystem().openReader(path, err);
    ASSERT_TRUE(reader);
    uint8_t b[4];
    ASSERT_TRUE(reader->read(1, b, 4));  // the window now holds the first MiB
    const int64_t newEnd = (1 << 20) + (1 << 19);
    ASSERT_EQ(::truncate(path.c_str(), newEnd), 0);
    // This refill gets half a window; past the new end there is nothing.
    ASSERT_TRUE(reader->read((1 << 20) + 1, b, 4));
    ASSERT_TRUE(reader->read(newEnd + 100, b, 4));
    EXPECT_EQ(Bytes(b, b + 4), Bytes(4, 0));
    // Bulk reads that reach past the new end fail with the reason.
    std::vector<uint8_t> chunk(1000);
    EXPECT_FALSE(reader->readExact(newEnd - 10, chunk.data(), chunk.size()));
    EXPECT_EQ(reader->error(), "ファイルが途中で短くなりました");
    EXPECT_TRUE(reader->readExact(newEnd - 999, chunk.data(), chunk.size()));
}

TEST(FileAccess, FifosAndDevicesAtInputPathsAreRefusedAtOnce) {
    const std::string notRegular = "(通常のファイルではありません)";
    enum class Input { Analysed, Source, Record, Cut };
    struct Case {
        const char* what;
        Input input;
        bool device;  // else a FIFO
        std::string line;
    };
    const Case cases[] = {
        {"analysed file", Input::Analysed, false,
         "ファイルを開けません。解析を中断します。" + notRegular},
        {"analysed device", Input::Analysed, true,
         "ファイルを開けません。解析を中断します。" + notRegular},
        {"cut record", Input::Record, false,
         "INIファイルを読み込めません。置き換えを中止します。" + notRegular},
        {"edited cut", Input::Cut, false,
         "書き戻すファイルを開けません。置き換えを中止します。" + notRegular},
        {"source of the write-back", Input::Source, false,
         "取り出し元のファイルを開けません。置き換えを中止します。" + notRegular},
    };
    for (const Case& c : cases) {
        Source src;
        const auto cut = src.extract(2, 20);
        const std::string& victim = c.input == Input::Record ? cut.recordPath
                                    : c.input == Input::Cut  ? cut.cutPath
                                                             : src.path;
        fs::remove(victim);
        if (c.device) {
            fs::create_symlink("/dev/zero", victim);
        } else {
            ASSERT_EQ(::mkfifo(victim.c_str(), 0600), 0);
        }
        const auto before = src.dir.names();
        std::string last;
        if (c.input == Input::Analysed) {
            testing::RecordingHost host;
            EXPECT_FALSE(analysis::analyse(victim, host).complete) << c.what;
            last = host.lines.back();
        } else {
            RecordingLog log;
            EXPECT_FALSE(cutsplice::replaceFromRecord(cut.recordPath, log).written) << c.what;
            last = log.lines.back();
        }
        EXPECT_EQ(last, c.line) << c.what;
        EXPECT_EQ(src.dir.names(), before) << c.what;
    }
    // A cut from a source that became a FIFO after the analysis.
    Source src;
    fs::remove(src.path);
    ASSERT_EQ(::mkfifo(src.path.c_str(), 0600), 0);
    RecordingLog log;
    EXPECT_FALSE(cutsplice::extract(src.request(2, 20), log).written);
    EXPECT_EQ(log.lines,
              std::vector<std::string>{"取り出し元のファイルを開けません。取り出しを中止します。" +
                                       notRegular});
}

TEST(FileAccess, OutputsAreNeverMoreOpenThanTheSource) {
    enum class Target { None, Regular, LinkToFolder };
    struct Case {
        const char* what;
        mode_t sourceMode;
        mode_t umask;
        Target target;
        mode_t targetMode;  // of an existing regular target
        mode_t expected;    // of the cut
    };
    const Case cases[] = {
        {"private source", 0600, 022, Target::None, 0, 0600},
        {"group-readable source", 0640, 022, Target::None, 0, 0640},
        {"strict umask", 0644, 077, Target::None, 0, 0600},
        {"existing target keeps its bits", 0600, 022, Target::Regular, 0664, 0664},
        {"set-id and sticky bits are dropped", 0644, 022, Target::Regular, 06755, 0755},
        {"a link is replaced, not followed", 0644, 022, Target::LinkToFolder, 0, 0644},
    };
    for (const Case& c : cases) {
        const UmaskScope mask(c.umask);
        Source src;
        ASSERT_EQ(::chmod(src.path.c_str(), c.sourceMode), 0);
        const std::string cutPath = src.dir.file("src-(2-20).mp3");
        if (c.target == Target::Regular) {
            std::ofstream(cutPath) << "old";
            ASSERT_EQ(::chmod(cutPath.c_str(), c.targetMode), 0);
        } else if (c.target == Target::LinkToFolder) {
            fs::create_symlink("/tmp", cutPath);
        }
        const auto cut = src.extract(2, 20);
        EXPECT_EQ(modeOf(cut.cutPath), c.expected) << c.what;
        EXPECT_EQ(modeOf(cut.recordPath), c.sourceMode & ~c.umask & 0666) << c.what;
        RecordingLog log;
        const auto rep = cutsplice::replaceFromRecord(cut.recordPath, log);
        ASSERT_TRUE(rep.written) << c.what;
        EXPECT_EQ(modeOf(rep.outputPath), c.sourceMode & ~c.umask & 0666) << c.what;
    }
}

TEST(FileAccess, TargetNamesAsLongAsTheFileSystemAllows) {
    for (const size_t length : {244u, 250u, 255u, 256u}) {
        TempDir dir;
        const std::string target = dir.file(std::string(length - 4, 'n') + ".mp3");
        analysis::OpenError err;
        auto w = analysis::realFileSystem().createWriter(target, err);
        ASSERT_TRUE(w) << length << ": " << err.message;
        ASSERT_TRUE(w->write(reinterpret_cast<const uint8_t*>("data"), 4));
        const bool fits = length <= 255;
        EXPECT_EQ(w->commit(), fits) << length;
        if (fits) {
            EXPECT_EQ(readAll(target), testing::text("data")) << length;
        } else {
            EXPECT_EQ(w->error(), "パスが長すぎます");
            EXPECT_TRUE(dir.names().empty()) << length;
        }
    }
    // The whole road with a cut name of 255 bytes ("-(2-20)" is 7 of them).
    Source src(std::string(255 - 11, 's') + ".mp3");
    const auto cut = src.extract(2, 20);
    EXPECT_EQ(fs::path(cut.cutPath).filename().string().size(), 255u);
}

TEST(FileAccess, FirstFrameSearchYieldsAndStopsWhenAsked) {
    TempDir dir;
    Bytes data(4 << 20, 0);  // 4 MiB without a frame, then the frames
    append(data, l3Frames(20));
    const std::string path = dir.write("zeros.mp3", data);
    testing::RecordingHost host;
    const auto r = analysis::analyse(path, host);
    EXPECT_TRUE(r.complete);
    // One yield per 4096 positions of the search at the least.
    EXPECT_GE(host.yields, (4 << 20) / 4096);

    testing::RecordingHost closing;
    closing.stopAfterYields = 10;
    const auto stopped = analysis::analyse(path, closing);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_FALSE(stopped.complete);
    EXPECT_EQ(closing.yields, 11);  // stopped at once, in the search
    EXPECT_EQ(closing.lines, std::vector<std::string>{"Mpeg Audio情報取得"});
}

}  // namespace
}  // namespace splicora
