// Whole-process comparison of `splicora-cli analyse` (plain and --json) with
// mp3val's frame walk of the same file, page cache warm. The commands take
// turns, round after round, so that a load on the machine falls on all of
// them alike; each is timed from its start to its exit, stdout to /dev/null.
//
// usage: bench_analysis_walker [FILE] [ROUNDS]
//   FILE   default: a one-hour 128 kb/s 44.1 kHz file, encoded once with lame
//          (kept in /tmp for the next run; made of plain frames without lame)
//   ROUNDS default 30
// SPLICORA_CLI_BEFORE=PATH in the environment adds that program (an earlier
// build) to the turns, beside this build's splicora-cli.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis.h"
#include "bench_util.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Command {
    Command(std::string n, std::vector<std::string> a) : name(std::move(n)), argv(std::move(a)) {}
    std::string name;
    std::vector<std::string> argv;
    std::vector<double> wall;  // seconds, one per round
    std::vector<double> cpu;   // user + system seconds
    long peakKiB = 0;
    bool ok = true;
};

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The program's path when it is on PATH, else empty.
std::string onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t from = 0;
    while (from <= dirs.size()) {
        const size_t to = std::min(dirs.find(':', from), dirs.size());
        const std::string candidate = dirs.substr(from, to - from) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        from = to + 1;
    }
    return {};
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// Runs the command once with stdout and stderr on /dev/null.
void runOnce(Command& c) {
    std::vector<char*> args;
    for (auto& a : c.argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto t0 = Clock::now();
    pid_t pid = -1;
    const int err = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (err != 0 || ::wait4(pid, &status, 0, &usage) != pid) {
        c.ok = false;
        return;
    }
    c.wall.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    c.cpu.push_back(seconds(usage.ru_utime) + seconds(usage.ru_stime));
    c.peakKiB = std::max(c.peakKiB, usage.ru_maxrss);
    // analyse exits 0 on a complete analysis; mp3val exits 0 too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) c.ok = false;
}

double best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The one-hour test file: a 440 Hz tone encoded by lame at 128 kb/s, or plain
// frames of the same rate when lame or ffmpeg is missing.
std::string makeHourFile() {
    const std::string lamePath = "/tmp/splicora-bench-1h-lame.mp3";
    if (exists(lamePath)) return lamePath;
    if (!onPath("lame").empty() && !onPath("ffmpeg").empty()) {
        std::printf("encoding a one-hour file with lame (once; kept as %s) ...\n",
                    lamePath.c_str());
        const std::string tmp = lamePath + ".part";
        const std::string cmd =
            "ffmpeg -v error -f lavfi -i sine=frequency=440:sample_rate=44100:duration=3600 -ac 2 "
            "-f wav - | lame --quiet -b 128 - '" +
            tmp + "' && mv '" + tmp + "' '" + lamePath + "'";
        if (std::system(cmd.c_str()) == 0) return lamePath;
    }
    const std::string plainPath = "/tmp/splicora-bench-1h-frames.mp3";
    splicora::bench::makeFrameFile(plainPath, 3600LL * 16000);
    return plainPath;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string file = argc > 1 && argv[1][0] != '\0' ? argv[1] : makeHourFile();
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 30;

    splicora::analysis::SilentHost host;
    const auto r = splicora::analysis::analyse(file, host);  // also warms the page cache
    const double frames = r.frameCount();
    const double limitKiB = 16 * 1024 + 8.0 * frames / 1024;
    std::printf("%s: %lld bytes, %.0f frames, complete=%d\n", file.c_str(),
                static_cast<long long>(r.fileSize), frames, r.complete ? 1 : 0);

    std::vector<Command> commands = {
        {"analyse", {SPLICORA_CLI, "analyse", file}},
        {"analyse --json", {SPLICORA_CLI, "analyse", "--json", file}},
    };
    const char* before = std::getenv("SPLICORA_CLI_BEFORE");
    if (before && *before) {
        commands.push_back({"before: analyse", {before, "analyse", file}});
        commands.push_back({"before: analyse --json", {before, "analyse", "--json", file}});
    }
    const std::string walker = onPath("mp3val");
    if (walker.empty()) {
        std::printf("mp3val is not installed: the comparison with it is skipped\n");
    } else {
        commands.push_back({"mp3val", {walker, file}});
    }

    for (int i = 0; i < rounds; ++i) {
        for (auto& c : commands) runOnce(c);
    }

    const Command* peer = walker.empty() ? nullptr : &commands.back();
    if (peer && peer->wall.empty()) peer = nullptr;
    std::printf(
        "\n%d rounds, commands in turn; wall time from start to exit; peak memory limit "
        "16 MiB + 8 bytes per frame: %.0f KiB\n",
        rounds, limitKiB);
    std::printf("%-24s %9s %9s %9s %10s  %s\n", "command", "best", "median", "cpu med", "peak",
                peer ? "/ mp3val: best, median, cpu median" : "");
    for (const auto& c : commands) {
        if (c.wall.empty()) {
            std::printf("%-24s failed to run\n", c.name.c_str());
            continue;
        }
        std::printf("%-24s %7.1fms %7.1fms %7.1fms %7ldKiB", c.name.c_str(), best(c.wall) * 1e3,
                    median(c.wall) * 1e3, median(c.cpu) * 1e3, c.peakKiB);
        if (peer && &c != peer) {
            std::printf("  %.2f  %.2f  %.2f", best(c.wall) / best(peer->wall),
                        median(c.wall) / median(peer->wall), median(c.cpu) / median(peer->cpu));
        }
        std::printf("%s\n", c.ok ? "" : "  (a run failed)");
    }
    return 0;
}
