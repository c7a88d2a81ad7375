// The progress line and -q/--quiet, run as a separate process: on a
// pseudo-terminal, with stderr in a file, and with --json.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "cli_folder_test.h"

using namespace splicora::cli::test_support;

namespace {

constexpr std::string_view kErase = "\r\033[K";

struct TerminalRun {
    int code = -1;
    std::string shown;  // everything the program wrote to its terminal
    double seconds = 0;
};

// Runs the program with stdout and stderr on a pseudo-terminal.
TerminalRun runOnTerminal(const std::vector<std::string>& args) {
    TerminalRun run;
    std::vector<char*> argv{const_cast<char*>(SPLICORA_CLI)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return run;
    if (pid == 0) {
        ::execv(SPLICORA_CLI, argv.data());
        ::_exit(127);
    }
    char buf[4096];
    for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) run.shown.append(buf, size_t(n));
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

class ProgressCli : public CliFolderTest {
  protected:
    void SetUp() override {
        CliFolderTest::SetUp();
        if (IsSkipped()) return;
        // Ten minutes of CBR audio: its overview takes a second or more.
        const std::string part = readFile((m_fixtures / "mpeg1_l3_128.mp3").string());
        m_long = (m_dir / "long.mp3").string();
        std::ofstream out(m_long, std::ios::binary);
        for (int i = 0; i < 60; ++i) out << part;
    }
    std::string m_long;
};

}  // namespace

TEST_F(ProgressCli, ATerminalSeesOneLineThatIsErasedBeforeTheResult) {
    const TerminalRun run = runOnTerminal({"overview", "--columns", "2", m_long});
    ASSERT_EQ(run.code, 0) << run.shown;
    const size_t firstResult = run.shown.find('\n');
    ASSERT_NE(firstResult, std::string::npos);
    // The terminal ends each result line in CR LF; what comes before the first
    // is the progress line's drawing, and the last thing drawn erases it.
    const std::string result =
        run.shown.substr(run.shown.rfind(kErase, firstResult) == std::string::npos
                             ? 0
                             : run.shown.rfind(kErase, firstResult) + kErase.size());
    EXPECT_EQ(result.find('\033'), std::string::npos) << run.shown;
    EXPECT_EQ(std::count(result.begin(), result.end(), '\n'), 2) << run.shown;
    const std::string drawn = run.shown.substr(0, run.shown.size() - result.size());
    EXPECT_EQ(drawn.find('\n'), std::string::npos) << drawn;
    if (!drawn.empty()) {
        EXPECT_EQ(drawn.rfind(kErase, 0), 0u) << drawn;
    }
    // A run of well over a second has shown its stage, percent and estimate.
    if (run.seconds > 1.5) {
        EXPECT_NE(drawn.find("decoding "), std::string::npos) << drawn;
        EXPECT_NE(drawn.find("% "), std::string::npos) << drawn;
    }
}

TEST_F(ProgressCli, NoLineWithJsonOrWithoutATerminal) {
    const TerminalRun json = runOnTerminal({"overview", "--columns", "2", "--json", m_long});
    EXPECT_EQ(json.code, 0);
    EXPECT_EQ(json.shown.find('\033'), std::string::npos) << json.shown;
    // stderr in a file: not a terminal.
    const Outcome r = cli({"overview", "--columns", "2", m_long});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    // A quick command on a terminal shows no line either.
    const TerminalRun cut = runOnTerminal({"cut", m_long, "1", "10", "--no-record"});
    EXPECT_EQ(cut.shown, (m_dir / "long-(1-10).mp3").string() + "に取り出しました\r\n");
}

TEST_F(ProgressCli, QuietDropsTheStepLinesButNotTheErrors) {
    const std::string source = copyFixture("mpeg1_l3_128.mp3", "q.mp3");
    const Outcome cut = cli({"cut", "-q", source, "10", "20"});
    EXPECT_EQ(cut.code, 0);
    EXPECT_EQ(cut.out + cut.err, "");
    const Outcome splice = cli({"splice", "--quiet", (m_dir / "q-(10-20).ini").string()});
    EXPECT_EQ(splice.code, 0);
    EXPECT_EQ(splice.out + splice.err, "");
    EXPECT_TRUE(std::filesystem::exists(m_dir / "q-rep.mp3"));
    const Outcome analysed = cli({"analyse", "-q", source});
    EXPECT_NE(analysed.out.find("[Mpeg Audio 情報]"), std::string::npos);
    EXPECT_EQ(analysed.out.find("[処理ログ]"), std::string::npos);
    // Refusals still say why, and --json keeps its whole result.
    const Outcome refused = cli({"cut", "-nq", source, "10", "20"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("already exists"), std::string::npos);
    const Outcome missing = cli({"splice", "-q", (m_dir / "none.ini").string()});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("INIファイルを読み込めません"), std::string::npos);
    const Outcome json = cli({"cut", "-q", "--json", source, "30", "40"});
    EXPECT_NE(json.out.find("に取り出しました"), std::string::npos);
}
