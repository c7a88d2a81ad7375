// Benchmark of the preview player on a one-hour 128 kb/s file: the time of
// open (exact length included), the time from play() to the first audio the
// output processed, how far past the selection end a preview of frames 100 to
// 200 stops (by the media samples delivered to the output), and the longest
// time the calling thread was held.
//
// usage: bench_player [FILE]
//   Without FILE a one-hour file is made in /tmp with ffmpeg and lame (a
//   minute of lame output repeated 60 times) and removed afterwards.
//   The sound server is whatever the environment offers (XDG_RUNTIME_DIR,
//   PULSE_SERVER); without one the silent clock is measured.
#include <time.h>

#include <QAudioDevice>
#include <QAudioSink>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMediaDevices>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "mpg123_player.h"

using splicora::player::MediaPlayer;
using splicora::player::Mpg123Player;

namespace {

// The longest single stretch the thread spent away from its event loop,
// measured by a 1 ms timer: the gap between two of its firings, less 1 ms,
// in wall time (which also counts time the thread waited for a core on a
// busy machine) and in the thread's own CPU time (the work done in between).
class StallMeter : public QObject {
  public:
    StallMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            if (m_last >= 0) {
                m_worstNs = std::max(m_worstNs, now - m_last - 1'000'000);
                m_worstCpuNs = std::max(m_worstCpuNs, cpu - m_lastCpu);
            }
            m_last = now;
            m_lastCpu = cpu;
        });
        m_clock.start();
        m_timer.start();
    }
    double worstMs() const { return m_worstNs / 1e6; }
    double worstCpuMs() const { return m_worstCpuNs / 1e6; }
    void reset() {
        m_worstNs = m_worstCpuNs = 0;
        m_last = -1;
    }

  private:
    static qint64 threadCpuNs() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    qint64 m_lastCpu = 0;
    qint64 m_worstNs = 0;
    qint64 m_worstCpuNs = 0;
};

// The longest single call into the player, per kind of call.
struct CallMeter {
    std::map<std::string, std::vector<double>> ms;
    // The first play() is kept apart: it makes the output's first stream.
    template <typename F>
    void time(const char* name, F&& f) {
        QElapsedTimer t;
        t.start();
        f();
        const bool first = std::string(name) == "play" && !ms.count(name);
        ms[name];
        ms[first ? std::string(name) + " (first)" : std::string(name)].push_back(t.nsecsElapsed() /
                                                                                 1e6);
    }
    void print() const {
        for (const auto& [name, v] : ms) {
            if (v.empty()) continue;
            std::vector<double> s = v;
            std::sort(s.begin(), s.end());
            std::printf("  %-14s %3zu calls, median %6.2f ms, max %6.2f ms\n", name.c_str(),
                        s.size(), s[s.size() / 2], s.back());
        }
    }
};

void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until pred() holds or timeoutMs passes.
template <typename P>
bool waitFor(P pred, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

bool makeHourFile(const std::string& path) {
    const std::string minute = path + ".minute.mp3";
    const std::string cmd =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i 'sine=frequency=440:duration=60' -ac 2 -ar "
        "44100 -f wav - | "
        "lame --quiet --noreplaygain -t -b 128 - '" +
        minute + "'";
    if (std::system(cmd.c_str()) != 0) return false;
    QFile in(QString::fromStdString(minute));
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray one = in.readAll();
    QFile out(QString::fromStdString(path));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    for (int i = 0; i < 60; ++i) out.write(one);
    QFile::remove(QString::fromStdString(minute));
    return true;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A stream that keeps the sound server's sink running, as a sound card does
// (the null sink sleeps between streams and can hold a new one for seconds).
class KeepAwake {
  public:
    explicit KeepAwake(const QAudioFormat& f) {
        const QAudioDevice dev = QMediaDevices::defaultAudioOutput();
        if (dev.isNull()) return;
        m_sink = new QAudioSink(dev, f);
        m_sink->setBufferSize(f.bytesForDuration(100000));
        m_io = m_sink->start();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (!m_io) return;
            const QByteArray zeros(m_sink->bytesFree(), '\0');
            m_io->write(zeros);
        });
        m_timer.start();
    }
    ~KeepAwake() {
        if (m_sink) m_sink->stop();
        delete m_sink;
    }

  private:
    QAudioSink* m_sink = nullptr;
    QIODevice* m_io = nullptr;
    QTimer m_timer;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::string path;
    bool made = false;
    if (argc > 1) {
        path = argv[1];
    } else {
        path = "/tmp/splicora-bench-player-1h.mp3";
        std::printf("making a one-hour 128 kb/s file in %s ...\n", path.c_str());
        if (!makeHourFile(path)) {
            std::fprintf(stderr, "could not make the file (ffmpeg and lame needed)\n");
            return 1;
        }
        made = true;
    }
    const QString file = QString::fromStdString(path);

    Mpg123Player player;
    CallMeter calls;
    StallMeter stalls;

    // 1. open, exact length included; the first open reads the file into the
    // page cache when it was not there.
    std::vector<double> opens;
    for (int i = 0; i < 4; ++i) {
        QElapsedTimer t;
        t.start();
        if (!player.open(file)) {
            std::fprintf(stderr, "cannot open %s\n", path.c_str());
            return 1;
        }
        opens.push_back(t.nsecsElapsed() / 1e6);
    }
    const double length = player.length();
    const qint64 block = 1152;
    const qint64 frames = player.totalSamples() / block;
    const double spf = length / double(frames);
    std::printf("file: %s, %.3f s, %lld frames, %d Hz, output: %s\n", path.c_str(), length,
                static_cast<long long>(frames), player.sampleRate(),
                player.hasAudioOutput() ? "sound server" : "none (silent clock)");
    std::printf(
        "open (exact length):            first %.1f ms, then median %.1f ms   (target < 500 ms)\n",
        opens[0], median({opens.begin() + 1, opens.end()}));

    int lastState = MediaPlayer::kStopped;
    int stops = 0;
    QObject::connect(&player, &MediaPlayer::stateChanged, [&](int, int s) {
        lastState = s;
        stops += s == MediaPlayer::kStopped;
    });

    // 2. play() to the first processed audio, cold (the sink asleep) and
    // with the sink kept running. "Server" is when the server first took
    // data (the player's read-ahead grew past its first fill); "processed"
    // is when QAudioSink::processedUSecs() first reported audio.
    auto startLatency = [&](std::vector<double>& server, std::vector<double>& processed) {
        for (int i = 0; i < 5; ++i) {
            player.setSelectionStart((1000 + 200 * i) * spf);
            player.setPosition((1000 + 200 * i) * spf);
            player.setSelectionEnd(length);
            QElapsedTimer t;
            t.start();
            calls.time("play", [&] { player.play(); });
            const qint64 firstFill = player.deliveredEnd();
            double tp = -1, ts = -1;
            waitFor(
                [&] {
                    if (tp < 0 && player.processedUSecs() > 0) tp = t.nsecsElapsed() / 1e6;
                    if (ts < 0 && player.deliveredEnd() > firstFill) ts = t.nsecsElapsed() / 1e6;
                    return (tp >= 0 && ts >= 0) || t.elapsed() > 5000;
                },
                6000);
            calls.time("stop", [&] { player.stop(); });
            if (tp >= 0) processed.push_back(tp);
            if (ts >= 0) server.push_back(ts);
            spin(300);
        }
    };
    if (player.hasAudioOutput()) {
        std::vector<double> coldServer, coldProcessed, warmServer, warmProcessed;
        startLatency(coldServer, coldProcessed);
        {
            QAudioFormat f;
            f.setSampleRate(player.sampleRate());
            f.setChannelCount(player.channelCount());
            f.setSampleFormat(QAudioFormat::Int16);
            KeepAwake awake(f);
            spin(2500);
            startLatency(warmServer, warmProcessed);
        }
        auto show = [](const char* what, const std::vector<double>& v) {
            if (v.empty()) return std::printf("%s: no data\n", what), void();
            std::printf("%s median %.1f ms, max %.1f ms\n", what, median(v),
                        *std::max_element(v.begin(), v.end()));
        };
        std::printf("play() to first processed audio (target 100 ms):\n");
        show("  sink asleep,  server takes data:  ", coldServer);
        show("  sink asleep,  processedUSecs > 0: ", coldProcessed);
        show("  sink running, server takes data:  ", warmServer);
        show("  sink running, processedUSecs > 0: ", warmProcessed);
    } else {
        QElapsedTimer t;
        t.start();
        player.play();
        waitFor([&] { return player.processedUSecs() > 0; }, 2000);
        std::printf("play() to first clock tick (silent): %.1f ms\n", t.nsecsElapsed() / 1e6);
        player.stop();
    }

    // 3. A preview of frames 100 to 200, as the window puts it.
    {
        stops = 0;
        const qint64 endSample = 200 * block;
        qint64 lastProcessedUs = 0;
        QTimer watch;
        watch.setInterval(1);
        watch.setTimerType(Qt::PreciseTimer);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (player.state() == MediaPlayer::kPlaying) lastProcessedUs = player.processedUSecs();
        });
        watch.start();
        player.setSelectionStart(100 * spf);
        player.setSelectionEnd(200 * spf);
        QElapsedTimer t;
        t.start();
        calls.time("play", [&] { player.play(); });
        const bool ended = waitFor([&] { return stops > 0; }, 20000);
        watch.stop();
        const double wall = t.nsecsElapsed() / 1e9;
        const qint64 delivered = player.deliveredEnd();
        const double processedPast = lastProcessedUs / 1e6 - 100 * spf;
        std::printf("preview of frames 100-200 (%.3f s): %s after %.2f s wall, stop events %d\n",
                    100 * spf, ended ? "stopped" : "DID NOT STOP", wall, stops);
        if (player.hasAudioOutput()) {
            std::printf(
                "  media samples delivered past the end: %lld (%.2f frames; target within 1 "
                "frame)\n",
                static_cast<long long>(delivered - endSample),
                double(delivered - endSample) / block);
            std::printf(
                "  output clock at the last reading before the stop: %.1f ms past the end "
                "(silence after the last frame)\n",
                processedPast * 1000);
        }
    }

    // 4. The longest hold of the calling thread while playing, seeking,
    // moving the limits and stopping (open, which must return the exact
    // length, is shown above).
    {
        stalls.reset();
        player.setSelectionStart(-1);
        player.setSelectionEnd(length);
        player.setPosition(600);
        calls.time("play", [&] { player.play(); });
        for (int i = 0; i < 20; ++i) {
            spin(150);
            calls.time("position", [&] { player.setPosition(60.0 * (i * 7 % 59)); });
            calls.time("selectionEnd", [&] { player.setSelectionEnd(length - i); });
            calls.time("get position", [&] { (void)player.position(); });
        }
        spin(500);
        calls.time("pause", [&] { player.pause(); });
        calls.time("play", [&] { player.play(); });
        spin(300);
        calls.time("stop", [&] { player.stop(); });
        std::printf(
            "longest hold of the calling thread while playing, seeking and stopping: "
            "%.2f ms of its own CPU time (%.2f ms wall, which counts waiting for a core)\n",
            stalls.worstCpuMs(), stalls.worstMs());
        std::printf("calls into the player:\n");
        calls.print();
    }
    if (made) QFile::remove(file);
    return 0;
}
