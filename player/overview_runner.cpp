#include "overview_runner.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <atomic>
#include <system_error>
#include <thread>

#include "overview.h"

namespace splicora::player {

namespace {

// The overview is a picture for the eye: its decoding gives way to the
// window's thread and to the operations the user waits for (a cut, a
// write-back), and takes what processor time they leave. Linux keeps the
// priority per thread, and the overview's second worker, made from this
// thread, starts with it too. Nothing is lost where it cannot be lowered.
void lowerThisThreadsPriority() {
    constexpr int kBackgroundNice = 10;
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kBackgroundNice);
}

}  // namespace

// One file's run: its thread and the sink that posts to the GUI thread.
struct OverviewRunner::Run : overview::Sink {
    OverviewRunner* runner = nullptr;
    quint64 generation = 0;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::thread thread;

    // Runs f on the GUI thread unless the runner has moved on to another run
    // (or is gone) by then.
    template <class F>
    void post(F f) {
        OverviewRunner* r = runner;
        const quint64 g = generation;
        QMetaObject::invokeMethod(
            r,
            [r, g, f = std::move(f)] {
                if (r->m_generation == g) f(r);
            },
            Qt::QueuedConnection);
    }

    void frameCount(int64_t frames) override {
        post([frames](OverviewRunner* r) { emit r->frameCountKnown(frames); });
    }
    void peaks(int64_t first, const uint8_t* peaks, size_t count) override {
        QByteArray bytes(reinterpret_cast<const char*>(peaks), qsizetype(count));
        post([first, bytes](OverviewRunner* r) { emit r->peaksReady(first, bytes); });
    }
    bool shouldStop() override { return stop.load(std::memory_order_relaxed); }
};

OverviewRunner::OverviewRunner(QObject* parent) : QObject(parent) {}

OverviewRunner::~OverviewRunner() { cancel(); }

void OverviewRunner::start(const QString& path) {
    cancel();
    m_run = std::make_unique<Run>();
    Run* run = m_run.get();
    run->runner = this;
    run->generation = m_generation;
    const std::string file = QFile::encodeName(path).toStdString();
    try {
        run->thread = std::thread([run, file] {
            lowerThisThreadsPriority();
            const overview::Overview o = overview::makeOverview(file, run);
            run->done = true;
            if (!o.stopped) {
                const bool decoded = o.decoded;
                run->post([decoded](OverviewRunner* r) { emit r->finished(decoded); });
            }
        });
    } catch (const std::system_error&) {
        m_run.reset();  // no thread to be had: the bar stays empty
    }
}

void OverviewRunner::cancel() {
    ++m_generation;
    if (!m_run) return;
    m_run->stop = true;
    if (m_run->thread.joinable()) m_run->thread.join();
    m_run.reset();
}

bool OverviewRunner::isRunning() const { return m_run && !m_run->done; }

}  // namespace splicora::player
