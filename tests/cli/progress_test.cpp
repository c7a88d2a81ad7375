// The progress line: its text, and what it draws on a terminal.
#include "progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <string>

using splicora::cli::ProgressLine;
using std::chrono::seconds;

TEST(ProgressLine, Text) {
    const struct {
        double fraction;
        int elapsed, stageElapsed;
        const char* want;
    } cases[] = {
        {-1, 5, 5, "writing  0:05"},
        {0.005, 2, 2, "writing   0%  0:02"},  // too early for an estimate
        {0.25, 3, 2, "writing  25%  0:03, about 0:06 left"},
        {0.5, 3725, 3725, "writing  50%  1:02:05, about 1:02:05 left"},
        {1.0, 61, 61, "writing 100%  1:01"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            ProgressLine::text("writing", c.fraction, seconds(c.elapsed), seconds(c.stageElapsed)),
            c.want);
    }
}

// What the line draws on a pseudo-terminal while the work runs, and that it
// is erased at the end.
TEST(ProgressLine, DrawsInPlaceOnATerminalAndErasesItself) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    {
        ProgressLine line(true,
                          {slave, std::chrono::milliseconds(0), std::chrono::milliseconds(5)});
        line.stage("analysing");
        line.set(0.5);
        ::usleep(60'000);
    }
    ::close(slave);
    std::string shown;
    char buf[4096];
    for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) shown.append(buf, size_t(n));
    ::close(master);
    // With no delay the line's thread may draw before the stage or the
    // fraction is set; every draw starts by erasing the line, and a later
    // one shows both.
    EXPECT_EQ(shown.rfind("\r\033[K", 0), 0u) << shown;
    EXPECT_NE(shown.find("\r\033[Kanalysing  50%  0:00"), std::string::npos) << shown;
    EXPECT_TRUE(shown.ends_with("\r\033[K")) << shown;
    EXPECT_EQ(shown.find('\n'), std::string::npos);
}

TEST(ProgressLine, NothingWhenDisabledOrQuick) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        ProgressLine off(false,
                         {fds[1], std::chrono::milliseconds(0), std::chrono::milliseconds(1)});
        off.set(0.5);
        ProgressLine quick(
            true, {fds[1], std::chrono::milliseconds(10'000), std::chrono::milliseconds(1)});
        quick.set(0.5);
    }
    ::close(fds[1]);
    char c;
    EXPECT_EQ(::read(fds[0], &c, 1), 0);
    ::close(fds[0]);
}
