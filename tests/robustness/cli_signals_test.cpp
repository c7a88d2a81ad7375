// The command line under signals and limits, on real files: an interrupted
// write leaves no temporary file, the file-size limit gives the usual failure
// line, and every output reaches the disk before it takes its name.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cli_run.h"
#include "file_io.h"
#include "mpeg_builder.h"
#include "signals.h"

namespace splicora {
namespace {

using cli::test_support::quote;
using cli::test_support::runShell;
using cli::test_support::ShellOutcome;
using testing::TempDir;

std::string makeSource(const TempDir& dir) {
    testing::Bytes data = testing::l3Frames(40);
    testing::append(data, testing::id3v1());
    return dir.write("src.mp3", data);
}

TEST(CommandLineSignals, InterruptedWritesLeaveNoTemporaryFile) {
    const struct {
        int signal;
        int exitCode;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (const auto& c : cases) {
        TempDir dir;
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // As the command line starts: default actions, then its handlers;
            // a cut and its record are being written when the signal comes,
            // and the many pieces of a split.
            for (const int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
            cli::installSignalCleanup();
            analysis::OpenError err;
            auto cut = analysis::realFileSystem().createWriter(dir.file("a-(1-2).mp3"), err);
            auto record = analysis::realFileSystem().createWriter(dir.file("a-(1-2).ini"), err);
            if (!cut || !record || !cut->write(reinterpret_cast<const uint8_t*>("abc"), 3))
                _exit(1);
            std::vector<std::unique_ptr<analysis::ByteWriter>> pieces;
            for (int i = 0; i < 150; ++i) {
                pieces.push_back(analysis::realFileSystem().createWriter(
                    dir.file("a-" + std::to_string(i) + ".mp3"), err));
                if (!pieces.back()) _exit(1);
            }
            ::raise(c.signal);
            _exit(2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << c.signal;
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
        EXPECT_EQ(dir.names().size(), 0u) << c.signal;
    }
}

TEST(CommandLineSignals, FileSizeLimitGivesTheUsualFailureLine) {
    TempDir dir;
    const std::string source = makeSource(dir);
    // 8 blocks are at most 8 KiB; the cut of frames 1 to 39 is 16 KiB.
    const ShellOutcome r = runShell("ulimit -f 8 && exec " + quote(SPLICORA_CLI) + " cut " +
                                    quote(source) + " 1 39 2>&1");
    ASSERT_TRUE(WIFEXITED(r.status)) << "ended by signal " << WTERMSIG(r.status);
    EXPECT_EQ(WEXITSTATUS(r.status), 1);
    EXPECT_NE(r.out.find(
                  "ファイルのコピーに失敗しました。取り出しを中止します。(ファイルが大きすぎます)"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(dir.names().size(), 1u);
}

TEST(CommandLineSignals, OutputsReachTheDiskBeforeTheRenameAndTheFolderAfterIt) {
    if (runShell("strace -o /dev/null true 2>/dev/null").status != 0) {
        GTEST_SKIP() << "strace cannot trace here";
    }
    TempDir dir;
    const std::string source = makeSource(dir);
    const std::string trace = dir.file("trace.txt");
    // The leak checker stops the program with ptrace at its end, which a
    // traced program cannot do.
    const ShellOutcome r =
        runShell("ASAN_OPTIONS=detect_leaks=0 strace -f -o " + quote(trace) +
                 " -e trace=fdatasync,fsync,rename,renameat,renameat2 " + quote(SPLICORA_CLI) +
                 " cut " + quote(source) + " 2 20 2>&1 >/dev/null");
    ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.out;
    // One letter per call, in order: D fdatasync, R rename, S fsync.
    // strace -f writes each call as "PID  name(arguments) = result".
    std::ifstream in(trace);
    std::string line, calls;
    while (std::getline(in, line)) {
        const size_t name = line.find_first_not_of("0123456789 ");
        const size_t paren = line.find('(', name);
        if (name == std::string::npos || paren == std::string::npos) continue;
        const std::string call = line.substr(name, paren - name);
        if (call == "fdatasync") calls += 'D';
        if (call == "fsync") calls += 'S';
        if (call.rfind("rename", 0) == 0) calls += 'R';
    }
    EXPECT_EQ(calls, "DRSDRS");  // the cut, then its record
}

}  // namespace
}  // namespace splicora
