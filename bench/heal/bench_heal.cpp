// Benchmark of the seam healer: deleting one range from a one-hour 128 kb/s
// file, and joining two one-hour files, against `cp` of the output plus
// `sync` plus 0.5 s for each seam; with the peak memory of each. One run each.
//
// usage: bench_heal [FOLDER]   (files are made there and removed; default /tmp)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include "bench_util.h"
#include "heal.h"

using namespace splicora;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSeconds = 3600;
constexpr double kPerSeam = 0.5;

using bench::resetPeak;
using bench::seconds;
using bench::timed;

// Runs an edit; prints its time, the peer's and the peak memory.
bool report(const char* what, const std::filesystem::path& dir, const std::string& out,
            size_t seams, const std::function<gapless::HealOutcome()>& edit) {
    if (std::system("sync") != 0) std::fprintf(stderr, "sync failed\n");
    resetPeak();
    const auto t = Clock::now();
    // The output is written out to the disk (fsync) before edit() returns.
    const gapless::HealOutcome r = edit();
    const double ours = seconds(t);
    const long peak = bench::peakKiB();
    if (const auto* e = std::get_if<gapless::HealError>(&r)) {
        std::fprintf(stderr, "bench_heal: %s failed: %s\n", what, e->message.c_str());
        return false;
    }
    const std::string copy = (dir / "copy.mp3").string();
    const double cp = timed("cp '" + out + "' '" + copy + "' && sync");
    std::filesystem::remove(copy);
    const double peer = cp + kPerSeam * double(seams);
    std::printf("%-32s %8.3f s   cp + sync %6.3f s + %zu x 0.5 s = %6.3f s   ratio %.2f   peak %ld KiB\n",
                what, ours, cp, seams, peer, ours / peer, peak);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir = std::filesystem::path(argc > 1 ? argv[1] : "/tmp") /
                                      ("splicora-bench-heal-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string src = (dir / "hour.mp3").string(), second = (dir / "hour2.mp3").string();
    std::printf("making a one-hour 128 kb/s source with lame ...\n");
    std::error_code copyError;
    if (!bench::makeMusicFile(src, kSeconds / 60) ||
        !std::filesystem::copy_file(src, second, copyError)) {
        std::fprintf(stderr, "bench_heal: cannot make the source\n");
        std::filesystem::remove_all(dir);
        return 1;
    }
    const std::string deleted = (dir / "deleted.mp3").string(), joined = (dir / "joined.mp3").string();
    // Minute 30 to 31: audio frames 68906 to 71202 at 38.28 frames a second.
    const bool ok =
        report("delete one minute of the hour", dir, deleted, 1,
               [&] { return gapless::deleteSpans(src, {{68906, 71202}}, deleted); }) &&
        report("join two one-hour files", dir, joined, 1,
               [&] { return gapless::joinFiles({src, second}, joined); });
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
