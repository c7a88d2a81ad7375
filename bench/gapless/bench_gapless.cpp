// Benchmark of the gapless round trip: export and import of a 10-minute range
// of a one-hour 128 kb/s file, against `mpg123 -w` decoding and `lame -b 128`
// encoding the same range, with the process's peak memory; then the import's
// peak memory for a range of the whole hour. One run each.
//
// usage: bench_gapless [FOLDER]   (files are made there and removed; default /tmp)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "analysis.h"
#include "bench_util.h"
#include "gapless.h"

using namespace splicora;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSeconds = 3600;
constexpr int32_t kStart = 69000;   // about 30 minutes in (38.28 frames a second)
constexpr int32_t kFrames = 22968;  // 10 minutes of 1152-sample frames at 44.1 kHz

class NullLog : public cutsplice::LogSink {
  public:
    void mesOut(const std::string& line) override { last = line; }
    std::string last;
};

using bench::resetPeak;
using bench::seconds;
using bench::timed;

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir = std::filesystem::path(argc > 1 ? argv[1] : "/tmp") /
                                      ("splicora-bench-gapless-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string src = (dir / "hour.mp3").string();
    // A minute of music-like sound (a chord, noise bursts, low thumps), looped
    // to an hour and encoded once by lame.
    const std::string make =
        "cd '" + dir.string() +
        "' && ffmpeg -nostdin -loglevel error -f lavfi -i "
        "\"aevalsrc=0.12*sin(2*PI*220*t)+0.08*sin(2*PI*277.18*t)+0.25*(2*random(0)-1)*exp(-40*"
        "mod(t\\,0.375))+0.03*(2*random(1)-1)|0.1*sin(2*PI*293.66*t)+0.2*(2*random(2)-1)*exp(-40*"
        "mod(t\\,0.375))+0.03*(2*random(3)-1):s=44100:d=60\" minute.wav && ffmpeg -nostdin "
        "-loglevel error -stream_loop " +
        std::to_string(kSeconds / 60 - 1) +
        " -i minute.wav -f wav - | lame --quiet -b 128 - hour.mp3 && rm minute.wav";
    std::printf("making a one-hour 128 kb/s source with lame ...\n");
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "bench_gapless: cannot make the source\n");
        std::filesystem::remove_all(dir);
        return 1;
    }

    NullLog log;
    analysis::SilentHost host;
    auto t = Clock::now();
    const analysis::AnalysisResult a = analysis::analyse(src, host);
    const double analyse = seconds(t);
    t = Clock::now();
    const gapless::ExportResult ex =
        gapless::exportRange(src, a, kStart, kStart + kFrames - 1, log);
    const double exportTime = seconds(t);
    // The same frames decoded by mpg123 (frame 1 is the Info frame, which
    // mpg123 does not count).
    const double mpg123 =
        timed("mpg123 -q -k " + std::to_string(kStart - 2) + " -n " + std::to_string(kFrames) +
              " -w '" + (dir / "peer.wav").string() + "' '" + src + "'");
    const long peakBefore = bench::peakKiB();
    resetPeak();
    t = Clock::now();
    const gapless::SpliceResult sp = gapless::spliceFromWav(ex.recordPath, ex.wavPath, log);
    const double importTime = seconds(t);
    const long importPeak = bench::peakKiB();
    const double lame =
        timed("lame --quiet -b 128 '" + ex.wavPath + "' '" + (dir / "peer.mp3").string() + "'");
    // The whole hour (all but the Info frame) exported and imported: the
    // import's memory must not grow with the range.
    const int32_t n = a.frameCount();
    const gapless::ExportResult whole = gapless::exportRange(src, a, 2, n, log);
    std::filesystem::remove(ex.wavPath);
    resetPeak();
    t = Clock::now();
    const gapless::SpliceResult spWhole =
        whole.written ? gapless::spliceFromWav(whole.recordPath, whole.wavPath, log)
                      : gapless::SpliceResult{};
    const double wholeTime = seconds(t);
    const long wholePeak = bench::peakKiB();
    const long peak = std::max({peakBefore, importPeak, wholePeak});
    std::filesystem::remove_all(dir);
    if (!a.complete || !ex.written || !sp.written || !spWhole.written || mpg123 < 0 || lame < 0) {
        std::fprintf(stderr, "bench_gapless: a step failed: %s\n", log.last.c_str());
        return 1;
    }
    std::printf("analysis of the one-hour source      %7.3f s\n", analyse);
    std::printf("export of %d frames (10 min)      %7.3f s (%.2f x mpg123 -w: %.3f s)\n", kFrames,
                exportTime, exportTime / mpg123, mpg123);
    std::printf("export with the analysis             %7.3f s (%.2f x)\n", analyse + exportTime,
                (analyse + exportTime) / mpg123);
    std::printf("import (splice --from-wav)           %7.3f s (%.2f x lame -b 128: %.3f s)\n",
                importTime, importTime / lame, lame);
    std::printf("frames re-encoded                    %lld - %lld\n",
                static_cast<long long>(sp.firstReplaced), static_cast<long long>(sp.lastReplaced));
    std::printf("peak memory of the import (VmHWM)    %ld KiB\n", importPeak);
    std::printf("import of the whole hour, %d frames %7.3f s, peak memory %ld KiB\n", n - 1,
                wholeTime, wholePeak);
    std::printf("peak memory of the process           %ld KiB\n", peak);
    return 0;
}
