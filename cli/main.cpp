// splicora-cli: analyse, cut and splice MPEG audio files without a window,
// through the same core as the desktop program.
#include <sys/resource.h>

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "args.h"
#include "commands.h"
#include "messages.h"
#include "output.h"
#include "signals.h"
#include "version.h"

namespace splicora::cli {

namespace {

struct Command {
    std::string_view name;
    int (*run)(const std::vector<std::string>& args);
};

constexpr Command kCommands[] = {
    {"analyse", runAnalyse},
    {"cut", runCut},
    {"splice", runSpliceOrFromWav},
    {"overview", runOverview},
    {"export", runExport},
    {"split", runSplit},
    {"gain", runGain},
    {"fade", runFade},
    {"normalize", runNormalize},
    {"delete", runDelete},
    {"join", runJoin},
};

int dispatch(const std::vector<std::string>& all) {
    if (all.empty()) return usageError("");
    const std::string& cmd = all[0];
    const std::vector<std::string> args(all.begin() + 1, all.end());
    if (cmd == "-h" || cmd == "--help") return writeOut(helpText()), 0;
    if (cmd == "-V" || cmd == "--version")
        return writeOut("splicora-cli " SPLICORA_VERSION "\n"), 0;
    for (const Command& c : kCommands) {
        if (cmd != c.name) continue;
        if (asksForHelp(args)) return writeOut(helpText()), 0;
        return c.run(args);
    }
    return usageError("unknown command: " + cmd);
}

}  // namespace

}  // namespace splicora::cli

// Every output being written holds its folder open until it is committed, and
// split commits its pieces only when all are written: a split into more pieces
// than the usual soft limit of 1,024 open files needs the hard limit.
static void raiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

int main(int argc, char** argv) {
    using namespace splicora::cli;
    initMessages();
    installSignalCleanup();
    raiseOpenFileLimit();
    const int code = dispatch(std::vector<std::string>(argv + 1, argv + argc));
    // A result that could not be written is a failure, whatever the work did.
    std::cout.flush();
    if (!std::cout && !stdoutFailed()) printError("cannot write to standard output");
    if (!std::cout || stdoutFailed()) return code != 0 ? code : 1;
    return code;
}
