#include "loudness.h"

#include <ebur128.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <memory>
#include <mutex>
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

// The meters of one file: integrated loudness over all channels, and the true
// peak of each channel on a meter of its own, so that the oversampling (most
// of the work) runs on one thread per channel beside the loudness.
struct Meters {
    Meter loudness;
    std::vector<Meter> peaks;
    std::vector<std::vector<float>> channelSamples;  // the current buffer, one channel each

    bool open(int channels, long rate) {
        loudness.reset(ebur128_init(static_cast<unsigned>(channels),
                                    static_cast<unsigned long>(rate), EBUR128_MODE_I));
        if (!loudness) return false;
        for (int c = 0; c < channels; ++c) {
            peaks.emplace_back(
                ebur128_init(1, static_cast<unsigned long>(rate), EBUR128_MODE_TRUE_PEAK));
            if (!peaks.back()) return false;
        }
        channelSamples.resize(static_cast<size_t>(channels));
        return true;
    }

    // Measures frames interleaved sample frames.
    bool add(const float* samples, size_t frames) {
        const size_t channels = peaks.size();
        for (size_t c = 0; c < channels; ++c) {
            auto& out = channelSamples[c];
            out.resize(frames);
            for (size_t i = 0; i < frames; ++i) out[i] = samples[i * channels + c];
        }
        std::vector<std::future<bool>> peakWork;
        for (size_t c = 0; c < channels; ++c)
            peakWork.push_back(std::async(std::launch::async, [this, c, frames] {
                return ebur128_add_frames_float(peaks[c].get(), channelSamples[c].data(), frames) ==
                       EBUR128_SUCCESS;
            }));
        bool ok = ebur128_add_frames_float(loudness.get(), samples, frames) == EBUR128_SUCCESS;
        for (auto& w : peakWork) ok = w.get() && ok;
        return ok;
    }
};

// Decodes everything from h into the meters, a second or so at a time.
bool feed(mpg123_handle* h, Meters& meters, long rate, std::string* error) {
    const size_t channels = meters.peaks.size();
    std::vector<float> buf(static_cast<size_t>(rate) * channels);
    size_t filled = 0;  // samples in buf
    for (;;) {
        size_t got = 0;
        const int r = mpg123_read(h, reinterpret_cast<unsigned char*>(buf.data() + filled),
                                  (buf.size() - filled) * sizeof(float), &got);
        filled += got / sizeof(float);
        const bool done = r == MPG123_DONE;
        if ((filled == buf.size() || done) && filled >= channels) {
            if (!meters.add(buf.data(), filled / channels))
                return fail(error, std::string(kMeterFailed));
            filled = 0;
        }
        if (done) return true;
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
    Meters meters;
    if (!meters.open(channels, rate)) return fail(error, std::string(kMeterFailed)), std::nullopt;
    if (!feed(h.get(), meters, rate, error)) return std::nullopt;

    Measurement m;
    if (ebur128_loudness_global(meters.loudness.get(), &m.integrated) != EBUR128_SUCCESS)
        return fail(error, std::string(kMeterFailed)), std::nullopt;
    double peak = 0;
    for (const Meter& meter : meters.peaks) {
        double p = 0;
        if (ebur128_true_peak(meter.get(), 0, &p) != EBUR128_SUCCESS)
            return fail(error, std::string(kMeterFailed)), std::nullopt;
        peak = std::max(peak, p);
    }
    m.truePeak = 20.0 * std::log10(peak);  // -inf for silence
    return m;
}

}  // namespace splicora::loudness
