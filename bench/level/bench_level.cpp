// Level-change benchmark: gain of a whole one-hour file into a new file
// against cp + sync, in place against mp3gain -g, and normalize against
// mpg123 -t, each run as the user runs it (separate processes, files warm in
// the page cache). The commands compared take turns, round after round, and
// the shortest run of each counts. Usage: bench_level SPLICORA_CLI [FOLDER]
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

namespace {

std::string q(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Processor seconds (user and system) that the finished child processes took.
double childCpu() {
    rusage u{};
    ::getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double g_lastCpu = 0;  // processor seconds of the last timed command

// Seconds one shell command line takes; exits when it fails.
double timed(const std::string& cmd) {
    const double cpu0 = childCpu();
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", cmd.c_str());
        std::exit(1);
    }
    g_lastCpu = childCpu() - cpu0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A command to time, each run after its setup (not timed): its shortest run
// and the processor seconds of that run.
struct Timing {
    std::string setup, cmd;
    double best = 1e9, cpu = 0;
};

// Runs the commands in turns, rounds times, each keeping its shortest run:
// one run says little on a machine shared with other work, and a change of
// the machine's load (or of its disk's pace) while they run falls on all of
// them alike instead of on whichever ran at the time.
void inTurns(std::initializer_list<Timing*> timings, int rounds) {
    for (int r = 0; r < rounds; ++r) {
        for (Timing* t : timings) {
            if (!t->setup.empty()) timed(t->setup);
            const double s = timed(t->cmd);
            if (s < t->best) {
                t->best = s;
                t->cpu = g_lastCpu;
            }
        }
    }
}

// A one-hour 128 kb/s lame file: a minute of tone over pink noise encoded
// once, its audio frames repeated sixty times behind the first minute's
// Info frame (not timed).
void makeHour(const std::string& dir, const std::string& path) {
    timed(
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i 'sine=frequency=440:duration=60' "
        "-f lavfi -i 'anoisesrc=d=60:c=pink:a=0.2' -filter_complex "
        "'[0][1]amix=inputs=2,volume=2[a]' -map '[a]' -ac 2 -ar 44100 " +
        q(dir + "/minute.wav"));
    timed("lame --quiet -b 128 " + q(dir + "/minute.wav") + " " + q(dir + "/minute.mp3"));
    std::ifstream in(dir + "/minute.mp3", std::ios::binary);
    const std::string minute((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    constexpr size_t kInfoFrame = 417;  // 128 kb/s, 44.1 kHz, no padding
    std::ofstream out(path, std::ios::binary);
    out << minute;
    for (int i = 1; i < 60; ++i) out.write(minute.data() + kInfoFrame, minute.size() - kInfoFrame);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_level SPLICORA_CLI [FOLDER]\n");
        return 2;
    }
    const std::string cli = argv[1];
    const std::string dir = std::string(argc > 2 ? argv[2] : "/tmp") + "/splicora-bench-level-" +
                            std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    const std::string src = dir + "/hour.mp3";
    makeHour(dir, src);
    std::printf("source: %s, %.1f MiB\n", src.c_str(), std::filesystem::file_size(src) / 1048576.0);
    timed("cat " + q(src) + " >/dev/null");  // warm the page cache

    const std::string copyPath = dir + "/copy.mp3", gainPath = dir + "/gain.mp3";
    Timing copy{"rm -f " + q(copyPath) + " && sync",
                "cp " + q(src) + " " + q(copyPath) + " && sync " + q(copyPath)};
    Timing gain{"rm -f " + q(gainPath) + " && sync",
                q(cli) + " gain " + q(src) + " 0.0 end -6 -o " + q(gainPath) + " >/dev/null"};
    inTurns({&gain, &copy}, 5);
    std::printf("gain into a new file  %.3f s (cpu %.3f s)   cp + sync %.3f s   ratio %.2f (target 1.2)\n",
                gain.best, gain.cpu, copy.best, gain.best / copy.best);

    const std::string a = dir + "/a.mp3", b = dir + "/b.mp3";
    Timing inPlace{"cp " + q(src) + " " + q(a) + " && sync",
                   q(cli) + " gain " + q(a) + " 0.0 end -6 --in-place >/dev/null"};
    Timing peer{"cp " + q(src) + " " + q(b) + " && sync",
                "mp3gain -q -g -4 -s s " + q(b) + " >/dev/null 2>&1"};
    Timing peerSync{"cp " + q(src) + " " + q(b) + " && sync",
                    "mp3gain -q -g -4 -s s " + q(b) + " >/dev/null 2>&1 && sync " + q(b)};
    inTurns({&inPlace, &peer, &peerSync}, 5);
    std::printf(
        "gain --in-place       %.3f s (cpu %.3f s)   mp3gain -g %.3f s (%.3f s with sync)   "
        "ratio %.2f (%.2f; target 1.0 with syncs)\n",
        inPlace.best, inPlace.cpu, peer.best, peerSync.best, inPlace.best / peer.best,
        inPlace.best / peerSync.best);

    Timing norm{"", q(cli) + " normalize " + q(src) + " --loudness -16 -o " +
                        q(dir + "/norm.mp3") + " >/dev/null"};
    Timing decode{"", "mpg123 -q -t " + q(src)};
    inTurns({&norm, &decode}, 3);
    std::printf(
        "normalize             %.3f s (cpu %.3f s)   mpg123 -t %.3f s (cpu %.3f s)   ratio %.2f "
        "(target 1.6)\n",
        norm.best, norm.cpu, decode.best, decode.cpu, norm.best / decode.best);
    std::filesystem::remove_all(dir);
    return 0;
}
