#include "loudness.h"

#include <ebur128.h>
#include <mpg123.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <condition_variable>
#include <functional>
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
    // Short blocks: in a loud or noisy passage fewer of them come near the
    // highest peak than of longer ones, so less is oversampled (an hour of
    // pink noise under a tone: 5.7 s of processor time in all against 7.6 s
    // with blocks of 1024); shorter ones cost more in warming than they save.
    static constexpr size_t kBlockFrames = 128;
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
    // The largest magnitude among samples, NaNs left out. The magnitudes of
    // floats order as their bit patterns with the sign bit cleared do (NaNs
    // above infinity), and a maximum over integers goes through the
    // processor's vector unit.
    static float peakOf(std::span<const float> samples) {
        constexpr uint32_t kMagnitudeBits = 0x7FFF'FFFF;  // all but the sign bit
        constexpr uint32_t kInfinity = 0x7F80'0000;       // exponent all ones, no fraction
        uint32_t peak = 0;
        for (const float s : samples) {
            const uint32_t m = std::bit_cast<uint32_t>(s) & kMagnitudeBits;
            peak = std::max(peak, m > kInfinity ? 0 : m);
        }
        return std::bit_cast<float>(peak);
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

// Decoded audio passes from the decoder to the meters through a ring of
// buffers: each meter measures every buffer in turn on a thread of its own,
// and a buffer is decoded into again once every meter is done with it. The
// decoder can run several buffers ahead, so the three even out the work of
// passages that one of them finds harder than the others do.
class MeterRing {
  public:
    // A meter's measurement of interleaved sample frames; false when it failed.
    using Measure = std::function<bool(const float* samples, size_t frames)>;

    static constexpr size_t kBuffers = 8;

    MeterRing(size_t bufferSamples, size_t channels, std::vector<Measure> meters)
        : m_channels(channels), m_meters(std::move(meters)), m_done(m_meters.size(), 0) {
        for (auto& b : m_buffers) b.resize(bufferSamples);
        for (size_t i = 0; i < m_meters.size(); ++i) m_threads.emplace_back([this, i] { run(i); });
    }
    ~MeterRing() {
        close();
        for (auto& t : m_threads) t.join();
    }

    // The next buffer to decode into, once every meter is done with it;
    // nothing once a meter has failed.
    std::vector<float>* next() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] {
            return !m_ok || std::ranges::all_of(m_done, [this](uint64_t d) {
                       return d + kBuffers > m_filled;
                   });
        });
        return m_ok ? &m_buffers[m_filled % kBuffers] : nullptr;
    }
    // The buffer next() gave holds samples samples, whole frames, for the meters.
    void pass(size_t samples) {
        {
            std::lock_guard lock(m_mutex);
            m_sizes[m_filled % kBuffers] = samples;
            ++m_filled;
        }
        m_changed.notify_all();
    }
    // No more buffers: waits until the meters have measured every one
    // passed; false when any of them failed.
    bool close() {
        std::unique_lock lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] {
            return !m_ok || std::ranges::all_of(m_done, [this](uint64_t d) { return d == m_filled; });
        });
        return m_ok;
    }

  private:
    void run(size_t meter) {
        std::unique_lock lock(m_mutex);
        for (;;) {
            uint64_t& done = m_done[meter];
            m_changed.wait(lock, [&] { return done < m_filled || m_closed || !m_ok; });
            if (!m_ok || done == m_filled) return;  // closed, or another meter failed
            const std::vector<float>& buffer = m_buffers[done % kBuffers];
            const size_t samples = m_sizes[done % kBuffers];
            lock.unlock();
            const bool ok = m_meters[meter](buffer.data(), samples / m_channels);
            lock.lock();
            m_ok = m_ok && ok;
            ++done;
            m_changed.notify_all();
        }
    }

    const size_t m_channels;
    std::vector<Measure> m_meters;
    std::array<std::vector<float>, kBuffers> m_buffers;
    std::array<size_t, kBuffers> m_sizes{};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_filled = 0;         // buffers passed to the meters
    std::vector<uint64_t> m_done;  // buffers each meter has measured
    bool m_closed = false, m_ok = true;
    std::vector<std::thread> m_threads;  // last: they start once everything they use is there
};

// Decodes everything from h into the ring's meters, a quarter of a second or
// so at a time.
bool feed(mpg123_handle* h, MeterRing& ring, std::string* error) {
    for (;;) {
        std::vector<float>* next = ring.next();
        if (!next) return fail(error, std::string(kMeterFailed));
        std::vector<float>& buf = *next;
        size_t filled = 0;
        int r = MPG123_OK;
        size_t got = 0;
        while (filled < buf.size()) {
            got = 0;
            r = mpg123_read(h, reinterpret_cast<unsigned char*>(buf.data() + filled),
                            (buf.size() - filled) * sizeof(float), &got);
            filled += got / sizeof(float);
            if (r != MPG123_OK && r != MPG123_NEW_FORMAT) break;
        }
        if (filled > 0) ring.pass(filled);
        if (r == MPG123_DONE) return ring.close() || fail(error, std::string(kMeterFailed));
        // A frame the decoder could not take is skipped as players skip it.
        if (r != MPG123_OK && r != MPG123_NEW_FORMAT && r != MPG123_ERR)
            return fail(error, std::string(kDecoderFailed) + mpg123_plain_strerror(r));
        if (r == MPG123_ERR && got == 0)
            return fail(error, std::string(kDecoderFailed) + mpg123_strerror(h));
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
    Meter loudness(ebur128_init(static_cast<unsigned>(channels),
                                static_cast<unsigned long>(rate), EBUR128_MODE_I));
    TruePeak peak;
    if (!loudness || !peak.open(channels, rate))
        return fail(error, std::string(kMeterFailed)), std::nullopt;
    {
        const auto ch = static_cast<size_t>(channels);
        MeterRing ring(static_cast<size_t>(rate) * ch, ch,
                       {[&](const float* samples, size_t frames) {
                            return ebur128_add_frames_float(loudness.get(), samples, frames) ==
                                   EBUR128_SUCCESS;
                        },
                        [&](const float* samples, size_t frames) { return peak.add(samples, frames); }});
        if (!feed(h.get(), ring, error)) return std::nullopt;
    }

    Measurement m;
    if (ebur128_loudness_global(loudness.get(), &m.integrated) != EBUR128_SUCCESS)
        return fail(error, std::string(kMeterFailed)), std::nullopt;
    m.truePeak = 20.0 * std::log10(peak.peak());  // -inf for silence
    return m;
}

}  // namespace splicora::loudness
