#include "pcm_decoder.h"

#include <mpg123.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "texts.h"

namespace splicora::gapless {

namespace {

struct HandleCloser {
    void operator()(mpg123_handle* h) const {
        mpg123_close(h);
        mpg123_delete(h);
    }
};
using Handle = std::unique_ptr<mpg123_handle, HandleCloser>;

Handle openFeed(const FrameHeader& format, std::string* error) {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });  // needed before libmpg123 1.27
    int err = MPG123_OK;
    Handle h(mpg123_new(nullptr, &err));
    if (!h) {
        *error = std::string(texts::kDecoderFailed) + mpg123_plain_strerror(err);
        return nullptr;
    }
    // No gapless trimming: every frame gives its full block of samples. Quiet:
    // a frame whose reservoir lies before the first fed byte is expected.
    mpg123_param(h.get(), MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.);
    mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0.);
    mpg123_format_none(h.get());
    const int channels = format.channels() == 1 ? MPG123_MONO : MPG123_STEREO;
    if (mpg123_format(h.get(), format.sampleRate, channels, MPG123_ENC_SIGNED_16) != MPG123_OK ||
        mpg123_open_feed(h.get()) != MPG123_OK) {
        *error = std::string(texts::kDecoderFailed) + mpg123_strerror(h.get());
        return nullptr;
    }
    return h;
}

}  // namespace

bool decodeFrames(FrameSource& source, int64_t first, int64_t last, const PcmSink& sink,
                  std::string* error) {
    if (first > last) return true;
    Handle h = openFeed(source.format(), error);
    if (!h) return false;
    const int channels = source.format().channels();
    const size_t blockSamples = size_t(source.samplesPerFrame()) * size_t(channels);
    const std::vector<int16_t> silence(blockSamples, 0);
    const int64_t from = std::max<int64_t>(0, first - kWarmUpFrames);
    // Two frames past the last wanted one, so the decoder never waits for a
    // following header to trust the last wanted frame.
    const int64_t to = std::min(source.audioFrames() - 1, last + 2);

    int64_t next = first;  // the next frame the sink expects
    std::vector<int16_t> block(blockSamples, 0);
    std::vector<uint8_t> bytes;
    FrameHeader header;
    // Hands every frame decoded so far to the sink, in order; a frame the
    // decoder left out (numbers skip) goes out as silence.
    const auto drain = [&]() -> bool {
        for (;;) {
            off_t num = 0;
            unsigned char* audio = nullptr;
            size_t n = 0;
            const int r = mpg123_decode_frame(h.get(), &num, &audio, &n);
            if (r == MPG123_NEED_MORE) return true;
            if (r == MPG123_NEW_FORMAT) continue;
            if (r != MPG123_OK) {
                *error = std::string(texts::kDecoderFailed) + mpg123_strerror(h.get());
                return false;
            }
            const int64_t k = from + int64_t(num);
            if (k < next || k > last) continue;
            for (; next < k; ++next) {
                if (!sink(silence.data(), size_t(source.samplesPerFrame()))) return false;
            }
            std::fill(block.begin(), block.end(), int16_t{0});
            std::copy_n(reinterpret_cast<const int16_t*>(audio),
                        std::min(blockSamples, n / sizeof(int16_t)), block.begin());
            if (!sink(block.data(), size_t(source.samplesPerFrame()))) return false;
            ++next;
        }
    };
    for (int64_t k = from; k <= to && next <= last; ++k) {
        if (!source.readFrame(k, bytes, header)) {
            const std::string why = source.readError();
            *error = why.empty() ? std::string(texts::kSourceFramesChanged) : why;
            return false;
        }
        if (mpg123_feed(h.get(), bytes.data(), bytes.size()) != MPG123_OK) {
            *error = std::string(texts::kDecoderFailed) + mpg123_strerror(h.get());
            return false;
        }
        if (!drain()) return false;
    }
    // The decoder holds the file's last frame back until a header follows
    // it: a copy of that frame is one.
    if (next <= last && !bytes.empty()) {
        if (mpg123_feed(h.get(), bytes.data(), bytes.size()) != MPG123_OK) {
            *error = std::string(texts::kDecoderFailed) + mpg123_strerror(h.get());
            return false;
        }
        if (!drain()) return false;
    }
    // Frames the decoder still leaves out at the end of the file.
    for (; next <= last; ++next) {
        if (!sink(silence.data(), size_t(source.samplesPerFrame()))) return false;
    }
    return true;
}

bool decodeSamples(FrameSource& source, int64_t from, int64_t to, const PcmSink& sink,
                   std::string* error) {
    const int64_t spf = source.samplesPerFrame();
    const int channels = source.format().channels();
    const int64_t total = source.audioFrames() * spf;
    const auto silence = [&](int64_t n) {
        if (n <= 0) return true;
        const std::vector<int16_t> zeros(size_t(std::min<int64_t>(n, 1 << 16)) * size_t(channels), 0);
        for (int64_t done = 0; done < n;) {
            const int64_t m = std::min<int64_t>(n - done, 1 << 16);
            if (!sink(zeros.data(), size_t(m))) return false;
            done += m;
        }
        return true;
    };
    if (from >= to) return true;
    if (from < 0 && !silence(std::min<int64_t>(to, 0) - from)) return false;
    const int64_t a = std::max<int64_t>(from, 0), b = std::min(to, total);
    if (a < b) {
        int64_t at = (a / spf) * spf;  // untrimmed position of the next sample decoded
        bool more = true;
        const bool ok = decodeFrames(
            source, a / spf, (b - 1) / spf,
            [&](const int16_t* s, size_t frames) {
                const int64_t x = std::max(at, a), y = std::min(at + int64_t(frames), b);
                if (x < y) more = sink(s + (x - at) * channels, size_t(y - x));
                at += int64_t(frames);
                return more;
            },
            error);
        if (!ok || !more) return false;
    }
    return silence(to - std::max(std::max<int64_t>(from, 0), total));
}

}  // namespace splicora::gapless
