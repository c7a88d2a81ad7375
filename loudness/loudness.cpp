#include "loudness.h"

#include <ebur128.h>
#include <mpg123.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace splicora::loudness {

namespace {

constexpr const char* kDecoderFailed = "デコードに失敗しました: ";
constexpr const char* kMeterFailed = "ラウドネスを測れません";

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

// Decodes everything from h into the meter.
bool feed(mpg123_handle* h, ebur128_state* meter, std::string* error) {
    std::vector<unsigned char> buf(1 << 16);
    for (;;) {
        size_t got = 0;
        const int r = mpg123_read(h, buf.data(), buf.size(), &got);
        const size_t frames = got / (sizeof(float) * meter->channels);
        if (frames > 0 &&
            ebur128_add_frames_float(meter, reinterpret_cast<const float*>(buf.data()), frames) !=
                EBUR128_SUCCESS)
            return fail(error, kMeterFailed);
        if (r == MPG123_DONE) return true;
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
    if (!h) return fail(error, std::string(kDecoderFailed) + mpg123_plain_strerror(err)), std::nullopt;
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
    std::unique_ptr<ebur128_state, MeterCloser> meter(ebur128_init(
        static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
        EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK));
    if (!meter) return fail(error, kMeterFailed), std::nullopt;
    if (!feed(h.get(), meter.get(), error)) return std::nullopt;

    Measurement m;
    if (ebur128_loudness_global(meter.get(), &m.integrated) != EBUR128_SUCCESS)
        return fail(error, kMeterFailed), std::nullopt;
    double peak = 0;
    for (unsigned c = 0; c < meter->channels; ++c) {
        double p = 0;
        if (ebur128_true_peak(meter.get(), c, &p) != EBUR128_SUCCESS)
            return fail(error, kMeterFailed), std::nullopt;
        peak = std::max(peak, p);
    }
    m.truePeak = 20.0 * std::log10(peak);  // -inf for silence
    return m;
}

}  // namespace splicora::loudness
