// Loudness overview benchmark.
//
//   bench_overview [FILE]
//
// Without FILE a one-hour 128 kb/s file is made in /tmp (a minute of stereo
// pink noise from ffmpeg, encoded by lame, repeated 60 times) and removed
// afterwards. Prints, in one run:
//   - the overview of the whole file as a process of its own against
//     `mpg123 -q -t` (decoding without output) on the same file, both from
//     the page cache, for the chosen way (two workers at full rate) and the
//     others libmpg123 offers, and `splicora-cli overview` with its analysis;
//   - the time from the strip's load to its first columns drawn, the time to
//     the last, and the longest hold of the event loop meanwhile;
//   - how far each way strays from one full-rate worker on a 440 Hz tone,
//     pink noise and a 10 kHz tone (frames above -40 dB).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bench_util.h"
#include "overview.h"
#include "overview_runner.h"
#include "player_view.h"
#include "signal_files.h"

using namespace splicora;

namespace {

// Wall time and CPU time (user and system, all threads) of one shell command.
struct Timing {
    double wall = -1;
    double cpu = -1;
};

Timing run(const std::string& cmd) {
    std::fflush(stdout);  // the child writes to the same stdout
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    struct rusage ru {};
    if (pid < 0 || ::wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return {};
    auto secs = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
            secs(ru.ru_utime) + secs(ru.ru_stime)};
}

std::string quote(const std::string& s) { return "'" + s + "'"; }

bool makeHourFile(const std::string& path) {
    const std::string minute = path + ".minute.mp3";
    if (!testing::makeMp3("anoisesrc=color=pink:amplitude=0.3:duration=60:seed=1[a];"
                          "anoisesrc=color=pink:amplitude=0.3:duration=60:seed=2[b];"
                          "[a][b]amerge=inputs=2",
                          minute))
        return false;
    std::ifstream in(minute, std::ios::binary);
    const std::string one((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < 60; ++i) out << one;
    std::filesystem::remove(minute);
    return bool(out);
}

struct Way {
    const char* name;
    overview::Options options;
};
constexpr Way kWays[] = {
    {"two workers, full rate (chosen)", {2, 0}},
    {"one worker, full rate", {1, 0}},
    {"one worker, half rate", {1, 1}},
    {"one worker, quarter rate", {1, 2}},
};

// The child: one overview, its frame count and peak memory.
int decodeChild(const std::string& path, int workers, int downSample) {
    const overview::Overview o = overview::makeOverview(path, nullptr, {workers, downSample});
    std::printf("      %lld frames, peak memory %ld KiB\n", (long long)o.frameCount(),
                bench::peakKiB());
    return o.decoded ? 0 : 1;
}

void wholeProcesses(const std::string& self, const std::string& path) {
    std::printf("\nwhole processes, file in the page cache (wall, then CPU of all threads):\n");
    run("cat " + quote(path) + " > /dev/null");
    const Timing peer = run("mpg123 -q -t " + quote(path));
    if (peer.wall <= 0) {
        std::printf("  mpg123 -t failed (is mpg123 installed?)\n");
        return;
    }
    auto line = [&peer](const char* name, const Timing& t) {
        std::printf("  %-36s %6.2f s = %.2f x   CPU %6.2f s = %.2f x\n", name, t.wall,
                    t.wall / peer.wall, t.cpu, t.cpu / peer.cpu);
    };
    line("mpg123 -q -t", peer);
    for (const Way& w : kWays)
        line(w.name,
             run(quote(self) + " --decode " + quote(path) + " " +
                 std::to_string(w.options.workers) + " " + std::to_string(w.options.downSample)));
    const std::filesystem::path cli =
        std::filesystem::path(self).parent_path().parent_path().parent_path() / "cli" /
        "splicora-cli";
    line("splicora-cli overview (analysis too)",
         run(quote(cli.string()) + " overview --columns 800 " + quote(path) + " > /dev/null"));
}

void strip(const QString& path) {
    player::PlayerView view(nullptr);
    view.resize(398, 73);
    view.show();
    view.seekBar()->setLength(3600.0);
    QApplication::processEvents();

    QElapsedTimer clock;
    double firstDrawn = -1, last = -1, longestGap = 0;
    qint64 lastTick = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, (now - lastTick) / 1e6);
        lastTick = now;
    });
    player::OverviewRunner* runner = view.overviewRunner();
    QObject::connect(runner, &player::OverviewRunner::peaksReady, [&] {
        if (firstDrawn >= 0) return;
        view.seekBar()->repaint();
        firstDrawn = clock.nsecsElapsed() / 1e6;
    });
    bool done = false;
    QObject::connect(runner, &player::OverviewRunner::finished, [&] {
        view.seekBar()->repaint();
        last = clock.nsecsElapsed() / 1e6;
        done = true;
    });
    clock.start();
    ticker.start();
    view.startOverview(path);
    while (!done) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("\nthe player strip (offscreen):\n");
    std::printf("  first columns drawn %8.1f ms after the load (target 100 ms)\n", firstDrawn);
    std::printf("  last columns drawn  %8.1f ms after the load\n", last);
    std::printf("  longest event-loop hold meanwhile %.1f ms\n", longestGap);
}

void strays() {
    std::printf("\nstray from one full-rate worker, frames above -40 dB (largest / mean):\n");
    const testing::ScratchDir dir("splicora-bench-overview");
    const std::pair<const char*, std::string> cases[] = {{"440 Hz tone", testing::kToneSignal},
                                                         {"pink noise", testing::kPinkSignal},
                                                         {"10 kHz tone", testing::kBrightSignal}};
    for (const auto& [name, signal] : cases) {
        const std::string file = dir.file("signal.mp3");
        if (!testing::makeMp3(signal, file)) return;
        const overview::Overview plain = overview::makeOverview(file, nullptr, {1, 0});
        std::printf("  %s:\n", name);
        for (const Way& w : kWays) {
            if (w.options.workers == 1 && w.options.downSample == 0) continue;
            const overview::Overview o = overview::makeOverview(file, nullptr, w.options);
            double most = 0, sum = 0;
            int n = 0;
            for (size_t f = 0; f < plain.peaks.size() && f < o.peaks.size(); ++f) {
                if (overview::peakDb(plain.peaks[f]) <= -40) continue;
                const double d = overview::peakDb(o.peaks[f]) - overview::peakDb(plain.peaks[f]);
                if (std::abs(d) > std::abs(most)) most = d;
                sum += d;
                ++n;
            }
            std::printf("    %-34s %+6.1f dB / %+6.2f dB\n", w.name, most, n ? sum / n : 0.0);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--decode")
        return decodeChild(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::string path;
    bool made = false;
    if (argc > 1) {
        path = argv[1];
    } else {
        path = "/tmp/splicora-bench-overview-1h.mp3";
        std::printf("making a one-hour 128 kb/s file in %s ...\n", path.c_str());
        if (!makeHourFile(path)) {
            std::fprintf(stderr, "could not make the file (ffmpeg and lame needed)\n");
            return 1;
        }
        made = true;
    }
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    wholeProcesses(self, path);
    strip(QString::fromStdString(path));
    strays();
    if (made) std::filesystem::remove(path);
    return 0;
}
