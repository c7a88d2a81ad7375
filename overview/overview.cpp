#include "overview.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "peak_decoder.h"

namespace splicora::overview {

namespace {

using Clock = std::chrono::steady_clock;

// A worker hands its peaks on at least this often, so that a view fills
// smoothly, and in between keeps them to itself.
constexpr auto kHandOnEvery = std::chrono::milliseconds(25);
// The first batch is handed on after this many frames, whatever the time.
constexpr size_t kFirstBatch = 16;
// Below this many frames a second worker costs more than it saves.
constexpr int64_t kMinFramesToSplit = 1000;
// The second worker starts decoding this many frames before its first one:
// a Layer III frame may take its main data from up to 511 bytes back, which
// at the lowest bitrates spans several frames.
constexpr int64_t kPreroll = 8;
// Room between the first worker's progress and a split point set late.
constexpr int64_t kSplitMargin = 256;
constexpr int64_t kNoSplit = std::numeric_limits<int64_t>::max();

std::atomic<int> g_activeWorkers{0};

// Counts a running worker for activeWorkers().
struct WorkerCount {
    WorkerCount() { ++g_activeWorkers; }
    ~WorkerCount() { --g_activeWorkers; }
};

// What the workers share: the peaks made so far, the way to the sink, the
// stop flag and the split point.
class Job {
  public:
    explicit Job(Sink* sink) : m_sink(sink) {}

    bool shouldStop() {
        if (!m_stop.load(std::memory_order_relaxed) && m_sink && m_sink->shouldStop())
            m_stop.store(true);
        return m_stop.load(std::memory_order_relaxed);
    }

    void deliver(int64_t first, const std::vector<uint8_t>& peaks) {
        if (peaks.empty()) return;
        std::lock_guard lock(m_mutex);
        const size_t end = size_t(first) + peaks.size();
        if (m_peaks.size() < end) m_peaks.resize(end, 0);
        std::copy(peaks.begin(), peaks.end(), m_peaks.begin() + first);
        m_decoded = true;
        if (m_sink) m_sink->peaks(first, peaks.data(), peaks.size());
    }

    // An estimate is passed on only while no exact count is known.
    void reportCount(int64_t frames, bool exact) {
        std::lock_guard lock(m_mutex);
        if (frames <= 0 || (m_exactCount && !exact)) return;
        m_exactCount = m_exactCount || exact;
        if (m_sink) m_sink->frameCount(frames);
    }

    // What a worker's decoder saw of the file: its size when opened and
    // whether it ended early. A worker that starts late may open a file that
    // was shortened meanwhile: the largest size seen is the file's at the start.
    void noteFile(const PeakDecoder& decoder) {
        std::lock_guard lock(m_mutex);
        m_fileSize = std::max(m_fileSize, decoder.fileSize());
        m_shortened = m_shortened || decoder.fileShortened();
    }

    Overview finish() {
        Overview o;
        o.decoded = m_decoded;
        o.stopped = m_stop.load();
        o.shortened = m_shortened;
        o.fileSize = m_fileSize;
        o.peaks = std::move(m_peaks);
        // The frames of a shortened file are not the file's frame count: the
        // counts reported before stand, and the peaks end where the file did.
        if (m_sink && !o.stopped && o.decoded && !o.shortened) m_sink->frameCount(o.frameCount());
        return o;
    }

    // The first frame that the second worker decodes; the first worker stops
    // there.
    std::atomic<int64_t> split{kNoSplit};
    // The frame after the last one the first worker decoded.
    std::atomic<int64_t> firstProgress{0};

  private:
    Sink* m_sink;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<uint8_t> m_peaks;
    bool m_decoded = false;
    bool m_exactCount = false;
    bool m_shortened = false;
    int64_t m_fileSize = 0;
};

// Tells the job what a worker's decoder saw of the file, however the worker ends.
struct NoteFileOnExit {
    Job& job;
    const PeakDecoder& decoder;
    ~NoteFileOnExit() { job.noteFile(decoder); }
};

// Gathers a worker's peaks of consecutive frames and hands them on.
class Batch {
  public:
    explicit Batch(Job& job) : m_job(job) {}
    ~Batch() { flush(); }

    void add(int64_t frame, uint8_t peak) {
        if (!m_peaks.empty() && frame != m_first + int64_t(m_peaks.size())) flush();
        if (m_peaks.empty()) m_first = frame;
        m_peaks.push_back(peak);
        // The first few frames go at once, so that a view shows something
        // straight away; then the clock is read every 64 frames only.
        if (!m_handedOn && m_peaks.size() == kFirstBatch) {
            m_handedOn = true;
            flush();
        } else if ((m_peaks.size() & 63) == 0 && Clock::now() - m_since >= kHandOnEvery) {
            flush();
        }
    }
    void flush() {
        m_job.deliver(m_first, m_peaks);
        m_peaks.clear();
        m_since = Clock::now();
    }

  private:
    Job& m_job;
    int64_t m_first = 0;
    std::vector<uint8_t> m_peaks;
    Clock::time_point m_since = Clock::now();
    bool m_handedOn = false;
};

// Frames from the first on, until the split point once the second worker
// has set one.
void firstWorker(Job& job, const std::string& path, const Options& options) {
    WorkerCount counted;
    PeakDecoder decoder([&job] { return job.shouldStop(); });
    if (!decoder.open(path, options.downSample)) return;
    const NoteFileOnExit noted{job, decoder};
    Batch batch(job);
    int64_t frame = 0;
    uint8_t peak = 0;
    bool estimateReported = false;
    while (!job.shouldStop() && decoder.next(frame, peak)) {
        if (frame >= job.split.load(std::memory_order_acquire)) break;
        batch.add(frame, peak);
        job.firstProgress.store(frame + 1, std::memory_order_release);
        if (!estimateReported) {
            // Known once the first frame is read.
            job.reportCount(decoder.frameCount(), false);
            estimateReported = true;
        }
    }
}

// Scans the headers, then takes the second half of the frames if the first
// worker is not already past it.
void secondWorker(Job& job, const std::string& path, const Options& options) {
    WorkerCount counted;
    PeakDecoder decoder([&job] { return job.shouldStop(); });
    if (!decoder.open(path, options.downSample)) return;
    const NoteFileOnExit noted{job, decoder};
    if (!decoder.scan()) return;
    const int64_t n = decoder.frameCount();
    job.reportCount(n, true);
    if (n < kMinFramesToSplit || job.shouldStop()) return;
    const int64_t split =
        std::max(n / 2, job.firstProgress.load(std::memory_order_acquire) + kSplitMargin);
    if (split >= n || !decoder.seekFrame(std::max<int64_t>(0, split - kPreroll))) return;
    // From here on the first worker leaves the rest to this one.
    job.split.store(split, std::memory_order_release);
    Batch batch(job);
    int64_t frame = 0;
    uint8_t peak = 0;
    while (!job.shouldStop() && decoder.next(frame, peak)) {
        if (frame >= split) batch.add(frame, peak);
    }
}

}  // namespace

uint8_t peakByte(float linearPeak) {
    if (!(linearPeak > 0.0f)) return 0;
    const double steps =
        std::round((20.0 * std::log10(double(linearPeak)) - kFloorDb) * kStepsPerDb);
    return uint8_t(std::clamp(steps, 0.0, double(kFullScale)));
}

double peakDb(uint8_t peak) { return kFloorDb + double(peak) / kStepsPerDb; }

Overview makeOverview(const std::string& path, Sink* sink, const Options& options) {
    Job job(sink);
    std::thread second;
    if (options.workers >= 2) {
        try {
            second = std::thread(secondWorker, std::ref(job), std::cref(path), std::cref(options));
        } catch (const std::system_error&) {
            // no thread to be had: the first worker does it all
        }
    }
    firstWorker(job, path, options);
    if (second.joinable()) second.join();
    job.shouldStop();  // a stop asked for after the last frame still counts
    return job.finish();
}

FrameSpan columnFrames(int64_t column, int64_t columns, int64_t frameCount) {
    if (columns <= 0 || frameCount <= 0) return {};
    FrameSpan s;
    s.first = column * frameCount / columns;
    s.end = std::max(s.first + 1, (column + 1) * frameCount / columns);
    return s;
}

std::vector<uint8_t> columnPeaks(const std::vector<uint8_t>& peaks, int64_t columns) {
    std::vector<uint8_t> out(size_t(std::max<int64_t>(0, columns)), 0);
    const int64_t n = int64_t(peaks.size());
    for (int64_t c = 0; c < columns && n > 0; ++c) {
        const FrameSpan s = columnFrames(c, columns, n);
        out[size_t(c)] = *std::max_element(peaks.begin() + s.first, peaks.begin() + s.end);
    }
    return out;
}

int activeWorkers() { return g_activeWorkers.load(); }

}  // namespace splicora::overview
