// Benchmark of an analysis in the window (offscreen, recording fake player):
// wall time of kaiseki for a one-hour 128 kb/s file and a 1 GiB file, and the
// longest gap between two turns of the event loop while the scan runs. Then
// the real player's open of a 2 GiB file (its full header scan): the longest
// gap in the event loop while it runs, against the same scan done on the
// window's own thread. Last, a write-back into a 2 GiB file from the window
// (off the window's thread): the longest gap in the event loop while it runs,
// with the loop idle between turns and kept busy, beside the longest gap of
// a thread that only sleeps, against the same write-back done directly on
// the calling thread.
//
// usage: bench_window [FOLDER [write-back]]   (files are made in FOLDER,
// default /tmp; with write-back, only the write-back is measured)
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

#include "bench_util.h"
#include "cut_record.h"
#include "cutsplice.h"
#include "dialogs.h"
#include "fake_media_player.h"
#include "form1.h"
#include "frame_index_model.h"
#include "mpeg_decoder.h"
#include "mpg123_player.h"

using splicora::player::FakeMediaPlayer;
using splicora::window::Form1;

namespace {

// Keeps a file made by an earlier run when it has the size asked for.
bool makeFile(const QString& path, qint64 bytes) {
    if (QFile::exists(path) && QFile(path).size() == bytes) return true;
    return splicora::bench::makeFrameFile(path.toStdString(), bytes);
}

// The calling thread's time on a processor (its own clock) and its time spent
// runnable but waiting for one (the scheduler's statistics), in nanoseconds.
class ThreadTimes {
  public:
    ThreadTimes() : m_fd(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
    ~ThreadTimes() {
        if (m_fd >= 0) ::close(m_fd);
    }
    struct Sample {
        qint64 onCpu = 0, waiting = 0;
    };
    // The statistics' own time on a processor moves only at the scheduler's
    // ticks; the thread's clock is exact.
    Sample now() const {
        timespec cpu{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        Sample s{qint64(cpu.tv_sec) * 1'000'000'000 + cpu.tv_nsec, 0};
        char text[128];
        const ssize_t n = m_fd < 0 ? -1 : ::pread(m_fd, text, sizeof text - 1, 0);
        if (n <= 0) return s;
        text[n] = 0;
        long long ticked = 0, waiting = 0;
        if (std::sscanf(text, "%lld %lld", &ticked, &waiting) == 2) s.waiting = waiting;
        return s;
    }

  private:
    int m_fd;
};

// Counts turns of the event loop while `active` holds: each delivery of its
// posted event records the gap since the last one and posts the next; stop()
// records the gap after the last one. Of the longest gap it keeps how much
// the window's thread spent on a processor (its own work) and how long it
// waited for one (the other threads' and processes' share; the rest it was
// blocked in the kernel), and it keeps the thread's longest own step between
// two turns: the figure that the other processes on the machine do not change.
//
// Busy, it posts the next turn as soon as one is delivered, so the window's
// thread never sleeps: it then competes for a processor like the operation's
// own threads. Idle, a turn is a precise 1 ms timer, so the thread sleeps
// between turns as an idle window does, and a gap is how late the loop came
// to an event that was waiting: what a user waits for.
class TurnCounter : public QObject {
  public:
    enum class Probe { Busy, Idle };
    TurnCounter(std::function<bool()> active, QElapsedTimer& clock, Probe probe = Probe::Busy)
        : m_active(std::move(active)), m_clock(clock), m_probe(probe) {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_active()) {
                note();
                ++turns;
            }
        });
    }

    void start() {
        m_last = m_clock.nsecsElapsed();
        m_lastTimes = m_times.now();
        if (m_probe == Probe::Idle) m_timer.start();
        else QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    // Returns the time of the end.
    qint64 stop() {
        m_timer.stop();
        QCoreApplication::removePostedEvents(this);
        return note();
    }
    double maxGapMs = 0;
    double maxGapOnCpuMs = 0, maxGapWaitingMs = 0;
    double maxStepMs = 0;
    qint64 turns = 0;

  protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        if (m_active()) {
            note();
            ++turns;
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        }
        return true;
    }

  private:
    qint64 note() {
        const qint64 now = m_clock.nsecsElapsed();
        const ThreadTimes::Sample times = m_times.now();
        const double gap = (now - m_last) / 1e6;
        const double onCpu = (times.onCpu - m_lastTimes.onCpu) / 1e6;
        if (gap > maxGapMs) {
            maxGapMs = gap;
            maxGapOnCpuMs = onCpu;
            maxGapWaitingMs = (times.waiting - m_lastTimes.waiting) / 1e6;
        }
        maxStepMs = std::max(maxStepMs, onCpu);
        m_last = now;
        m_lastTimes = times;
        return now;
    }

    std::function<bool()> m_active;
    QElapsedTimer& m_clock;
    Probe m_probe;
    QTimer m_timer;
    qint64 m_last = 0;
    ThreadTimes m_times;
    ThreadTimes::Sample m_lastTimes;
};

// A thread of the benchmark's own that sleeps 1 ms at a time and keeps the
// longest time between two of its wake-ups: how long the machine let a
// thread that does nothing wait. A gap of the window's as long as this one
// was the machine's, not the window's.
class SleeperWatch {
  public:
    SleeperWatch()
        : m_thread([this](std::stop_token stop) {
              timespec last{};
              ::clock_gettime(CLOCK_MONOTONIC, &last);
              while (!stop.stop_requested()) {
                  const timespec ms{0, 1'000'000};
                  ::nanosleep(&ms, nullptr);
                  timespec now{};
                  ::clock_gettime(CLOCK_MONOTONIC, &now);
                  const double gap =
                      (now.tv_sec - last.tv_sec) * 1e3 + (now.tv_nsec - last.tv_nsec) / 1e6;
                  if (gap > m_maxGapMs.load()) m_maxGapMs.store(gap);
                  last = now;
              }
          }) {}
    double maxGapMs() const { return m_maxGapMs.load(); }

  private:
    std::atomic<double> m_maxGapMs{0};
    std::jthread m_thread;  // last: stopped and joined first
};

struct Run {
    double seconds = 0;
    double maxGapMs = 0;
    qint64 turns = 0;
    int frames = 0;
};

Run analyseOnce(Form1& form, const QString& path) {
    Run run;
    QElapsedTimer clock;
    clock.start();
    TurnCounter counter([&form] { return form.analysing(); }, clock);
    counter.start();  // the gap before the first turn counts too
    form.kaiseki(path);
    const qint64 end = counter.stop();
    run.seconds = end / 1e9;
    run.maxGapMs = counter.maxGapMs;
    run.turns = counter.turns;
    run.frames = form.frameIndex().count();
    return run;
}

// The real player's open of a file: the longest event-loop gap while it runs
// (the time before the first turn and after the last one included), and the
// time the same scan takes on the calling thread, which is how long the window
// would stand still without the worker.
struct OpenRun {
    double seconds = 0;
    double maxGapMs = 0;
    qint64 turns = 0;
    double blockingSeconds = 0;
    bool ok = false;
};

OpenRun openOnce(const QString& path) {
    OpenRun run;
    {
        QElapsedTimer clock;
        clock.start();
        splicora::player::MpegDecoder decoder;
        run.ok = decoder.open(path.toStdString()) && decoder.totalSamples() > 0;
        run.blockingSeconds = clock.nsecsElapsed() / 1e9;
    }
    splicora::player::Mpg123Player player;
    bool opening = true;
    QElapsedTimer clock;
    clock.start();
    TurnCounter counter([&opening] { return opening; }, clock);
    counter.start();
    run.ok = player.open(path) && player.length() > 0 && run.ok;
    opening = false;
    const qint64 end = counter.stop();
    run.seconds = end / 1e9;
    run.maxGapMs = counter.maxGapMs;
    run.turns = counter.turns;
    return run;
}

// Frames of the 2 GiB source: as many whole 417-byte frames as 32-bit
// positions reach.
constexpr int64_t kFrameBytes = 417;
constexpr int64_t kBigFrames = 2147483647 / kFrameBytes;

// A write-back from the window: the longest gap in the event loop from the
// click until the command has ended, against the same write-back run
// directly on the calling thread.
struct WriteBackRun {
    double seconds = 0;
    double maxGapMs = 0;
    double maxGapOnCpuMs = 0, maxGapWaitingMs = 0;
    double maxStepMs = 0;
    double sleeperGapMs = 0;
    qint64 turns = 0;
    double directSeconds = 0;
    bool ok = false;
};

class NoLog : public splicora::cutsplice::LogSink {
  public:
    void mesOut(const std::string&) override {}
};

WriteBackRun writeBackOnce(Form1& form, const QString& record, const QString& output,
                           TurnCounter::Probe probe) {
    WriteBackRun run;
    QFile::remove(output);
    {
        QElapsedTimer clock;
        clock.start();
        NoLog log;
        run.ok = splicora::cutsplice::replaceFromRecord(record.toStdString(), log).written;
        run.directSeconds = clock.nsecsElapsed() / 1e9;
    }
    QFile::remove(output);
    splicora::window::FileDialog::instance().setNextFileName(record);
    QElapsedTimer clock;
    clock.start();
    TurnCounter counter([&form] { return form.operating(); }, clock, probe);
    const SleeperWatch sleeper;
    counter.start();  // its first turn comes once the click has returned
    form.findChild<QPushButton*>(QStringLiteral("Command3"))->click();
    while (form.operating()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 end = counter.stop();
    run.sleeperGapMs = sleeper.maxGapMs();
    run.seconds = end / 1e9;
    run.maxGapMs = counter.maxGapMs;
    run.maxGapOnCpuMs = counter.maxGapOnCpuMs;
    run.maxGapWaitingMs = counter.maxGapWaitingMs;
    run.maxStepMs = counter.maxStepMs;
    run.turns = counter.turns;
    run.ok = run.ok && QFile(output).size() == kBigFrames * kFrameBytes;
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    const bool writeBackOnly = argc > 2 && QByteArray(argv[2]) == "write-back";

    struct Case {
        const char* name;
        QString path;
        qint64 bytes;
        double targetSeconds;
    };
    // One hour at 128 kb/s is 57,600,000 bytes.
    const Case cases[] = {
        {"one hour 128 kb/s", folder + QStringLiteral("/splicora-bench-window-1h.mp3"), 57'600'000,
         0.5},
        {"1 GiB", folder + QStringLiteral("/splicora-bench-window-1g.mp3"), qint64(1) << 30, 3.0},
    };

    FakeMediaPlayer player;
    splicora::window::Form1Options options;
    options.settingsPath = folder + QStringLiteral("/splicora-bench-window.ini");
    bool ok = true;
    if (!writeBackOnly) {
        Form1 form(&player, options);
        form.show();
        QApplication::processEvents();

        std::printf("| file | frames | best time | target | longest gap | target | turns |\n");
        std::printf("|---|---|---|---|---|---|---|\n");
        for (const Case& c : cases) {
            if (!makeFile(c.path, c.bytes)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(c.path));
                return 1;
            }
            player.lengthValue = c.bytes * 8.0 / 128000;
            Run best;
            double worstGap = 0;
            for (int i = 0; i < 3; ++i) {
                const Run r = analyseOnce(form, c.path);
                worstGap = std::max(worstGap, r.maxGapMs);
                if (i == 0 || r.seconds < best.seconds) best = r;
            }
            std::printf("| %s | %d | %.3f s | %.1f s | %.1f ms | 50 ms | %lld |\n", c.name,
                        best.frames, best.seconds, c.targetSeconds, worstGap,
                        static_cast<long long>(best.turns));
            ok = ok && best.seconds < c.targetSeconds && worstGap < 50.0;
            QFile::remove(c.path);
        }
        QFile::remove(options.settingsPath);
        form.close();

        const QString big = folder + QStringLiteral("/splicora-bench-window-2g.mp3");
        if (!makeFile(big, qint64(1) << 31)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(big));
            return 1;
        }
        std::printf(
            "\n| player open, 2 GiB | open time | longest gap | target | turns | scan on the "
            "window's thread | gap / that |\n");
        std::printf("|---|---|---|---|---|---|---|\n");
        for (int i = 0; i < 3; ++i) {
            const OpenRun r = openOnce(big);
            std::printf("| run %d | %.3f s | %.1f ms | 50 ms | %lld | %.3f s | %.3f |\n", i + 1,
                        r.seconds, r.maxGapMs, static_cast<long long>(r.turns), r.blockingSeconds,
                        r.maxGapMs / 1e3 / r.blockingSeconds);
            ok = ok && r.ok && r.maxGapMs < 50.0;
        }
        QFile::remove(big);
    }

    // The write-back: frames 1001 to 2000 cut out unedited and written back,
    // so the output is the source again.
    const QString source = folder + QStringLiteral("/splicora-bench-window-2g-src.mp3");
    const QString cut = folder + QStringLiteral("/splicora-bench-window-2g-src-(1001-2000).mp3");
    const QString record = folder + QStringLiteral("/splicora-bench-window-2g-src-(1001-2000).ini");
    const QString output = folder + QStringLiteral("/splicora-bench-window-2g-src-rep.mp3");
    splicora::cutsplice::CutRecord rec;
    rec.sourcePath = source.toStdString();
    rec.extension = "mp3";
    rec.startPos = static_cast<int32_t>(1000 * kFrameBytes + 1);
    rec.endPos = static_cast<int32_t>(1999 * kFrameBytes + 1);
    rec.lastFrameLen = static_cast<int32_t>(kFrameBytes);
    std::string error;
    if (!makeFile(source, kBigFrames * kFrameBytes) ||
        !splicora::bench::makeFrameFile(cut.toStdString(), 1000 * kFrameBytes) ||
        !splicora::cutsplice::writeCutRecord(record.toStdString(), rec,
                                             splicora::analysis::realFileSystem(), &error)) {
        std::fprintf(stderr, "cannot write the write-back's files in %s\n", qPrintable(folder));
        return 1;
    }
    Form1 writer(&player, options);
    writer.show();
    player.lengthValue = kBigFrames * kFrameBytes * 8.0 / 128000;
    writer.kaiseki(source);  // enables the write-back button
    std::printf(
        "\n| write-back, 2 GiB | probe | time | longest gap | target | of it on a processor / "
        "waiting for one | window thread's longest step | a sleeping thread's longest gap | turns "
        "| direct on the calling thread | time / that |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    // The idle probe first: its gaps are the target's. The busy probe's are
    // shown beside them.
    for (const TurnCounter::Probe probe : {TurnCounter::Probe::Idle, TurnCounter::Probe::Busy}) {
        const bool idle = probe == TurnCounter::Probe::Idle;
        for (int i = 0; i < 3; ++i) {
            const WriteBackRun r = writeBackOnce(writer, record, output, probe);
            std::printf(
                "| run %d | %s | %.3f s | %.1f ms | %s | %.1f / %.1f ms | %.1f ms | %.1f ms | %lld | "
                "%.3f s | %.2f |\n",
                i + 1, idle ? "idle" : "busy", r.seconds, r.maxGapMs, idle ? "50 ms" : "-",
                r.maxGapOnCpuMs, r.maxGapWaitingMs, r.maxStepMs, r.sleeperGapMs,
                static_cast<long long>(r.turns),
                r.directSeconds, r.seconds / r.directSeconds);
            ok = ok && r.ok && (!idle || r.maxGapMs < 50.0);
        }
    }
    writer.close();
    for (const QString& f : {source, cut, record, output, options.settingsPath}) QFile::remove(f);
    return ok ? 0 : 1;
}
