#include "loudness.h"

#include <ebur128.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace splicora::loudness {

namespace {

struct HandleCloser {
    void operator()(mpg123_handle* h) const {
        mpg123_close(h);
        mpg123_delete(h);
    }
};
struct MeterCloser {
    void operator()(ebur128_state* s) const { ebur128_destroy(&s); }
};

bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

using Meter = std::unique_ptr<ebur128_state, MeterCloser>;

// The true peak (libebur128's 4x oversampling, the larger of it and the
// sample peak), measured where the file's true peak can be: the samples come
// in blocks of kBlockFrames, and the oversampling meter is given a block
// only when the block's sample peak (with the frames just before it, which
// the oversampling filter also reads) comes within kMarginDb of the highest
// true peak found so far. The meter's filter is warmed with those frames
// before a block that follows a skipped one, so every block it measures
// gives exactly the values of a pass over the whole file. A skipped block's
// oversampled values stay below the highest true peak unless they exceed
// the block's own samples by more than kMarginDb: music decoded from MP3
// stays well inside that (its inter-sample peaks lie a fraction of a dB
// above the samples), and the bound that holds for any signal, the sum of
// one phase of libebur128's 49-tap filter, is 5.4 dB.
class TruePeak {
  public:
    static constexpr double kMarginDb = 1.5;
    static constexpr size_t kBlockFrames = 1024;
    // Frames before a block that the oversampling filter reads: more than its
    // memory (13 input frames at 4x, 25 at 2x).
    static constexpr size_t kWarmFrames = 64;

    bool open(int channels, long rate) {
        m_channels = static_cast<size_t>(channels);
        m_meter.reset(ebur128_init(static_cast<unsigned>(channels),
                                   static_cast<unsigned long>(rate), EBUR128_MODE_TRUE_PEAK));
        if (!m_meter) return false;
        // The loudness is measured elsewhere: the meter skips its weighting filter.
        for (unsigned c = 0; c < m_channels; ++c)
            if (ebur128_set_channel(m_meter.get(), c, EBUR128_UNUSED) != EBUR128_SUCCESS)
                return false;
        m_before.assign(kWarmFrames * m_channels, 0.0f);
        return true;
    }

    // Measures frames interleaved sample frames.
    bool add(const float* samples, size_t frames) {
        for (size_t at = 0; at < frames; at += kBlockFrames) {
            const size_t n = std::min(kBlockFrames, frames - at);
            const std::span<const float> block(samples + at * m_channels, n * m_channels);
            const float blockPeak = peakOf(block);
            m_samplePeak = std::max(m_samplePeak, double{blockPeak});
            const double near = std::max(blockPeak, peakOf(m_before));
            if (near * m_margin >= m_truePeak) {
                if (!m_warm && !feed(m_before)) return false;
                if (!feed(block)) return false;
                for (unsigned c = 0; c < m_channels; ++c) {
                    double p = 0;
                    if (ebur128_prev_true_peak(m_meter.get(), c, &p) != EBUR128_SUCCESS)
                        return false;
                    m_truePeak = std::max(m_truePeak, p);
                }
                m_warm = true;
            } else {
                m_warm = false;
            }
            keepBefore(block);
        }
        return true;
    }

    // The file's true peak, linear.
    double peak() const { return std::max(m_truePeak, m_samplePeak); }

  private:
    static float peakOf(std::span<const float> samples) {
        float peak = 0;
        for (const float s : samples) peak = std::max(peak, std::fabs(s));
        return peak;
    }

    bool feed(std::span<const float> samples) {
        return ebur128_add_frames_float(m_meter.get(), samples.data(),
                                        samples.size() / m_channels) == EBUR128_SUCCESS;
    }

    // Keeps the last kWarmFrames frames that came before the next block.
    void keepBefore(std::span<const float> block) {
        const size_t keep = std::min(block.size(), m_before.size());
        std::copy(m_before.begin() + static_cast<std::ptrdiff_t>(keep), m_before.end(),
                  m_before.begin());
        std::copy(block.end() - static_cast<std::ptrdiff_t>(keep), block.end(),
                  m_before.end() - static_cast<std::ptrdiff_t>(keep));
    }

    const double m_margin = std::pow(10.0, kMarginDb / 20);
    Meter m_meter;
    size_t m_channels = 0;
    std::vector<float> m_before;  // the frames before the next block (silence at the start)
    bool m_warm = true;           // the meter's filter holds the frames before the next block
    double m_truePeak = 0;        // the highest oversampled value measured
    double m_samplePeak = 0;
};

// The integrated loudness, measured on a thread of its own while the next
// buffer is decoded and its true peak measured.
class LoudnessWorker {
  public:
    bool open(int channels, long rate) {
        m_meter.reset(ebur128_init(static_cast<unsigned>(channels),
                                   static_cast<unsigned long>(rate), EBUR128_MODE_I));
        m_channels = static_cast<size_t>(channels);
        if (!m_meter) return false;
        m_thread = std::thread([this] { run(); });
        return true;
    }
    ~LoudnessWorker() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }

    // Hands over frames interleaved sample frames, which stay untouched
    // until wait() returns.
    void start(const float* samples, size_t frames) {
        {
            std::lock_guard lock(m_mutex);
            m_samples = samples;
            m_frames = frames;
            m_busy = true;
        }
        m_changed.notify_all();
    }
    // Waits for the frames handed over; false when the meter failed on any.
    bool wait() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_busy; });
        return m_ok;
    }

    bool integrated(double& out) {
        return wait() && ebur128_loudness_global(m_meter.get(), &out) == EBUR128_SUCCESS;
    }

  private:
    void run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_busy || m_stop; });
            if (m_stop) return;
            lock.unlock();
            const bool ok =
                ebur128_add_frames_float(m_meter.get(), m_samples, m_frames) == EBUR128_SUCCESS;
            lock.lock();
            m_ok = m_ok && ok;
            m_busy = false;
            m_changed.notify_all();
        }
    }

    Meter m_meter;
    size_t m_channels = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const float* m_samples = nullptr;
    size_t m_frames = 0;
    bool m_busy = false, m_stop = false, m_ok = true;
};

// Decodes everything from h into the meters, a second or so at a time: two
// buffers, one decoded and peak-measured while the other is metered.
bool feed(mpg123_handle* h, LoudnessWorker& loudness, TruePeak& peak, size_t channels, long rate,
          std::string* error) {
    std::vector<float> buffers[2];
    for (auto& b : buffers) b.resize(static_cast<size_t>(rate) * channels);
    int current = 0;
    size_t filled = 0;  // samples in the current buffer
    for (;;) {
        std::vector<float>& buf = buffers[current];
        size_t got = 0;
        const int r = mpg123_read(h, reinterpret_cast<unsigned char*>(buf.data() + filled),
                                  (buf.size() - filled) * sizeof(float), &got);
        filled += got / sizeof(float);
        const bool done = r == MPG123_DONE;
        if ((filled == buf.size() || done) && filled >= channels) {
            const size_t frames = filled / channels;
            if (!loudness.wait()) return fail(error, std::string(kMeterFailed));
            loudness.start(buf.data(), frames);
            if (!peak.add(buf.data(), frames)) return loudness.wait(), fail(error, std::string(kMeterFailed));
            current = 1 - current;
            filled = 0;
        }
        // The buffers go with this function: the last one is metered first.
        if (done) return loudness.wait() || fail(error, std::string(kMeterFailed));
        // A frame the decoder could not take is skipped as players skip it.
        if (r != MPG123_OK && r != MPG123_NEW_FORMAT && r != MPG123_ERR)
            return loudness.wait(), fail(error, std::string(kDecoderFailed) + mpg123_plain_strerror(r));
        if (r == MPG123_ERR && got == 0)
            return loudness.wait(), fail(error, std::string(kDecoderFailed) + mpg123_strerror(h));
    }
}

}  // namespace

std::optional<Measurement> measure(const std::string& path, std::string* error) {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });  // needed before libmpg123 1.27
    int err = MPG123_OK;
    std::unique_ptr<mpg123_handle, HandleCloser> h(mpg123_new(nullptr, &err));
    if (!h)
        return fail(error, std::string(kDecoderFailed) + mpg123_plain_strerror(err)), std::nullopt;
    mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0.);
    // Floating point, so that true peaks above full scale are kept.
    mpg123_format_none(h.get());
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(h.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_open(h.get(), path.c_str()) != MPG123_OK ||
        mpg123_getformat(h.get(), &rate, &channels, &encoding) != MPG123_OK ||
        encoding != MPG123_ENC_FLOAT_32) {
        fail(error, std::string(kDecoderFailed) + mpg123_strerror(h.get()));
        return std::nullopt;
    }
    LoudnessWorker loudness;
    TruePeak peak;
    if (!peak.open(channels, rate) || !loudness.open(channels, rate))
        return fail(error, std::string(kMeterFailed)), std::nullopt;
    if (!feed(h.get(), loudness, peak, static_cast<size_t>(channels), rate, error))
        return std::nullopt;

    Measurement m;
    if (!loudness.integrated(m.integrated)) return fail(error, std::string(kMeterFailed)), std::nullopt;
    m.truePeak = 20.0 * std::log10(peak.peak());  // -inf for silence
    return m;
}

}  // namespace splicora::loudness
