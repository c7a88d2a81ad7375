// Benchmark of the analysis without a window: wall time, frames per second
// and peak memory for a one-hour 128 kb/s file and a 1 GiB file, against the
// time of reading the same file once from the page cache.
//
// usage: bench_analysis [FOLDER]   (files are made there; default /tmp)
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "analysis.h"
#include "bench_util.h"

using namespace splicora::analysis;
namespace bench = splicora::bench;
using Clock = std::chrono::steady_clock;

namespace {

double readOnceSeconds(const std::string& path) {
    std::vector<char> buf(128 * 1024);
    const auto t0 = Clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY);
    while (::read(fd, buf.data(), buf.size()) > 0) {
    }
    ::close(fd);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The time of `cat FILE > /dev/null`, the whole command, best of three.
double catSeconds(const std::string& path) {
    double best = 1e9;
    const std::string cmd = "cat '" + path + "' > /dev/null";
    for (int i = 0; i < 3; ++i) {
        const auto t0 = Clock::now();
        if (std::system(cmd.c_str()) != 0) return -1;
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

void run(const std::string& label, const std::string& path, int64_t bytes) {
    bench::makeFrameFile(path, bytes);
    readOnceSeconds(path);  // into the page cache
    double inProcess = 1e9;
    for (int i = 0; i < 3; ++i) inProcess = std::min(inProcess, readOnceSeconds(path));
    const double cat = catSeconds(path);
    SilentHost host;
    double best = 1e9;
    AnalysisResult r;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = Clock::now();
        r = analyse(path, host);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    const double frames = r.frameCount();
    const long peak = bench::peakKiB();
    const double limitKiB = 16 * 1024 + 8.0 * frames / 1024;
    std::printf("%-10s %11lld bytes %9.0f frames  analysis %7.3f s  cat %7.3f s  ratio %5.2f (target <= 2)  "
                "in-process read %7.3f s  %10.0f frames/s  peak %7ld KiB (limit %7.0f KiB)  complete=%d\n",
                label.c_str(), static_cast<long long>(bytes), frames, best, cat, best / cat, inProcess, frames / best,
                peak, limitKiB, r.complete ? 1 : 0);
    ::unlink(path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    run("one hour", dir + "/splicora-bench-1h.mp3", 3600LL * 16000);
    run("1 GiB", dir + "/splicora-bench-1g.mp3", 1LL << 30);
    return 0;
}
