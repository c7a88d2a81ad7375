// The import's encode: the target audio (source decode, the WAV, source
// decode) fed to the encoder with its delay taken off, split into frames.
#include <algorithm>

#include "pcm_decoder.h"
#include "splicer.h"
#include "texts.h"

namespace splicora::gapless {

namespace {

constexpr size_t kWavChunkFrames = 16384;

}  // namespace

// Feeds the untrimmed source decode of samples [from, to) to the encoder.
bool Splicer::decodeInto(int64_t from, int64_t to, Encoder& enc, std::string* error) {
    const int64_t spf = m_src.samplesPerFrame();
    const int channels = m_src.format().channels();
    if (from >= to) return true;
    if (from < 0) {  // before the first frame: silence
        const std::vector<int16_t> zeros(size_t(std::min<int64_t>(to, 0) - from) * channels, 0);
        if (!enc.encode(zeros.data(), zeros.size() / size_t(channels), m_encoded)) {
            *error = std::string(texts::kEncodeFailed);
            return false;
        }
        from = 0;
        if (from >= to) return true;
    }
    const int64_t total = m_src.audioFrames() * spf;
    const int64_t stop = std::min(to, total);
    if (from < stop) {
        int64_t at = (from / spf) * spf;  // untrimmed position of the next sample handed over
        bool encodeOk = true;
        const bool ok = decodeFrames(
            m_src, from / spf, (stop - 1) / spf,
            [&](const int16_t* s, size_t frames) {
                const int64_t a = std::max(at, from), b = std::min(at + int64_t(frames), stop);
                if (a < b) {
                    encodeOk = enc.encode(s + (a - at) * channels, size_t(b - a), m_encoded);
                }
                at += int64_t(frames);
                return encodeOk;
            },
            error);
        if (!encodeOk) *error = std::string(texts::kEncodeFailed);
        if (!ok || !encodeOk) return false;
    }
    return true;
}

bool Splicer::encode(AudioReader& audio, int64_t audioFrames, int64_t base, int64_t rangeBegin,
                     int64_t end, std::string* error) {
    auto enc = makeEncoder(m_src.format(), error);
    if (!enc) return false;
    const int channels = m_src.format().channels();
    // Input sample i comes out of the decoder at i + delay: fed from base +
    // delay on, encoder frame j decodes to the untrimmed samples of source
    // frame j + base / spf.
    m_offset = base / m_src.samplesPerFrame();
    if (!decodeInto(base + enc->delay(), rangeBegin, *enc, error)) return false;
    std::vector<int16_t> buf(kWavChunkFrames * size_t(channels));
    for (int64_t done = 0; done < audioFrames;) {
        const int64_t n = std::min<int64_t>(int64_t(kWavChunkFrames), audioFrames - done);
        if (!audio.read(buf.data(), size_t(n), error)) {
            m_audioReadFailed = true;
            return false;
        }
        if (!enc->encode(buf.data(), size_t(n), m_encoded)) {
            *error = std::string(texts::kEncodeFailed);
            return false;
        }
        done += n;
    }
    if (!decodeInto(rangeBegin + audioFrames, end, *enc, error)) return false;
    if (!enc->flush(m_encoded)) {
        *error = std::string(texts::kEncodeFailed);
        return false;
    }
    // Split the encoder's output into frames.
    for (size_t at = 0; at + 4 <= m_encoded.size();) {
        const auto h = parseHeader(&m_encoded[at]);
        if (!h || at + size_t(h->size()) > m_encoded.size()) break;
        EncodedFrame f{at, *h, {}};
        if (h->layer == 3) {
            const auto side = parseSideInfo(*h, &m_encoded[at], size_t(h->size()));
            if (!side) break;
            f.side = *side;
        }
        m_frames.push_back(f);
        at += size_t(h->size());
    }
    return true;
}

}  // namespace splicora::gapless
