/*
 * Measures a file's integrated loudness and true peak. libmpg123 decodes it to 32-bit floats, and
 * a MeterRing hands each second of samples to two meters on threads of their own: libebur128 for
 * the loudness and a TruePeak. The ring must be closed and destroyed before the global loudness is
 * read, so that every buffer has been measured.
 */
#include "loudness.h"

#include <ebur128.h>
#include <mpg123.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "meter_ring.h"
#include "true_peak.h"

namespace splicora::loudness {

namespace {

// Used as the deleter of the decoder handle, so every return path closes and frees it.
struct HandleCloser {
    void operator()(mpg123_handle* h) const {
        mpg123_close(h);
        mpg123_delete(h);
    }
};

// Always returns false, so a caller can write "return fail(...)"; the reason is kept only when
// error is not null.
bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Decodes everything from h into the ring's meters, a second at a time.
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
            // got counts bytes, so 4096 bytes read become 1024 samples.
            filled += got / sizeof(float);
            if (r != MPG123_OK && r != MPG123_NEW_FORMAT) break;
        }
        if (filled > 0) ring.pass(filled);
        // close waits until both meters have measured every buffer passed, and it is false if
        // either one failed.
        if (r == MPG123_DONE) return ring.close() || fail(error, std::string(kMeterFailed));
        // A frame the decoder could not take is skipped as players skip it.
        if (r != MPG123_OK && r != MPG123_NEW_FORMAT && r != MPG123_ERR)
            return fail(error, std::string(kDecoderFailed) + mpg123_plain_strerror(r));
        // An error whose last read gave no samples ends the measurement instead of reading again.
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
    // Every rate the library offers is allowed, in mono or stereo, but only as 32-bit float, which
    // the check below insists on.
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
        // Each buffer holds one second of audio: at 44100 Hz in stereo that is 88200 samples.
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
    // A linear peak of 1.0 gives 0 dBTP, and 0.5 gives about -6.02 dBTP.
    m.truePeak = 20.0 * std::log10(peak.peak());  // -inf for silence
    return m;
}

}  // namespace splicora::loudness
