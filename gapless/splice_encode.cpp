// The import's encode: the target audio (source decode, the WAV, source
// decode) fed to the encoder with its delay taken off, split into frames
// that go to the spill as they come.
#include <algorithm>

#include "pcm_decoder.h"
#include "splicer.h"
#include "texts.h"

namespace splicora::gapless {

namespace {

// Re-encodes target audio for a splice and keeps the encoded frames in the spill. A target-audio
// callback supplies the samples: the source decode around a range of imported audio, or a replay
// of samples kept earlier. encodeFrom feeds these samples to a fresh encoder, starting at the
// encoder's delay past base. takeFrames then moves each complete frame from m_pending into the
// spill, recording its size and, every kCheckpoint frames, its spill offset. With the reservoir
// on, takeMainData rewrites each Layer III frame so it carries its own main data. encodedBytes and
// encodedFrame read source frame k back through m_offset, the checkpoints and the sizes.
constexpr size_t kWavChunkFrames = 16384;
constexpr size_t kCheckpoint = 1024;  // encoder frames between two remembered spill offsets

}  // namespace

bool Splicer::encode(AudioReader& audio, int64_t audioFrames, int64_t base, int64_t rangeBegin,
                     int64_t end, std::string* error) {
    const int channels = m_src.format().channels();
    const int64_t rangeEnd = rangeBegin + audioFrames;
    // The source's decode, the audio file's samples over the range, the
    // source's decode again.
    const TargetAudio target = [&](int64_t from, int64_t to, const PcmSink& sink,
                                   std::string* why) {
        if (!decodeSamples(m_src, from, std::min(to, rangeBegin), sink, why)) return false;
        std::vector<int16_t> buf(kWavChunkFrames * size_t(channels));
        // The audio file covers [rangeBegin, rangeEnd) and is read in chunks of at most
        // kWavChunkFrames frames; for example, 40000 frames are read as 16384, 16384 and 7232.
        for (int64_t at = std::max(from, rangeBegin); at < std::min(to, rangeEnd);) {
            const int64_t n = std::min<int64_t>(int64_t(kWavChunkFrames), std::min(to, rangeEnd) - at);
            if (!audio.read(buf.data(), size_t(n), why)) {
                // Records that the failure came from the audio file rather than from the source
                // decode or the sink.
                m_audioReadFailed = true;
                return false;
            }
            if (!sink(buf.data(), size_t(n))) return false;
            at += n;
        }
        return decodeSamples(m_src, std::max(from, rangeEnd), to, sink, why);
    };
    return encode(target, base, end, error);
}

bool Splicer::encode(const TargetAudio& target, int64_t base, int64_t end, std::string* error) {
    // With the reservoir, the encode starts earlier by whole frames when m_leadIn exceeds kLeadIn:
    // an excess of 2 at 1152 samples per frame lowers base by 2304.
    if (m_reservoir) base -= std::max<int64_t>(0, m_leadIn - kLeadIn) * m_src.samplesPerFrame();
    if (!m_reservoir || !m_file) return encodeFrom(target, base, end, error);
    // A file's reservoir encode keeps the samples it feeds, for
    // encodeAgainWithoutReservoir.
    m_fed = m_spill->another(error);
    if (!m_fed) return false;
    // Kept so the replay can encode the same span again.
    m_base = base;
    m_end = end;
    const TargetAudio kept = [&](int64_t from, int64_t to, const PcmSink& sink, std::string* why) {
        const size_t channels = size_t(m_src.format().channels());
        return target(from, to, [&](const int16_t* s, size_t frames) {
            // A frame holds channels 16-bit samples, so it takes frames * channels * 2 bytes.
            if (!m_fed->append(reinterpret_cast<const uint8_t*>(s), frames * channels * 2)) {
                if (why) *why = m_fed->error();
                return false;
            }
            return sink(s, frames);
        }, why);
    };
    return encodeFrom(kept, base, end, error);
}

bool Splicer::encodeAgainWithoutReservoir(std::string* error) {
    m_reservoir = false;
    // The spill itself is not cleared, so new checkpoints record offsets past the earlier frames.
    m_frameSizes.clear();
    m_checkpoints.clear();
    m_pending.clear();
    m_framesEnded = false;
    m_mainData.clear();
    m_sizes.clear();
    m_encodedFormat.reset();
    // Moving m_fed out leaves it null, so chooseAndRepack's reservoir path is not taken again;
    // with m_reservoir false, encode does not keep samples either.
    const std::unique_ptr<ScratchFile> fed = std::move(m_fed);
    const size_t bytesPerFrame = size_t(m_src.format().channels()) * 2;
    // The same samples again: the encoder's delay does not change with the reservoir.
    const TargetAudio replay = [&](int64_t, int64_t, const PcmSink& sink, std::string* why) {
        std::vector<int16_t> buf(kWavChunkFrames * bytesPerFrame / 2);
        for (int64_t at = 0; at < fed->size();) {
            // The scratch file holds whole sample frames, and the buffer's byte size is a multiple
            // of bytesPerFrame, so n / bytesPerFrame never drops a partial frame.
            const size_t n = size_t(std::min<int64_t>(int64_t(buf.size() * 2), fed->size() - at));
            if (!fed->read(at, reinterpret_cast<uint8_t*>(buf.data()), n)) {
                if (why) *why = fed->error();
                return false;
            }
            if (!sink(buf.data(), n / bytesPerFrame)) return false;
            at += int64_t(n);
        }
        return true;
    };
    return encodeFrom(replay, m_base, m_end, error);
}

bool Splicer::encodeFrom(const TargetAudio& target, int64_t base, int64_t end, std::string* error) {
    FrameHeader format = m_src.format();
    if (m_encoderKbps > 0) format.bitrateKbps = m_encoderKbps;
    auto enc = makeEncoder(format, error, m_reservoir, m_vbrQuality);
    if (!enc) return false;
    // Input sample i comes out of the decoder at i + delay: fed from base +
    // delay on, encoder frame j decodes to the untrimmed samples of source
    // frame j + base / spf.
    m_offset = base / m_src.samplesPerFrame();
    bool encodeOk = true;
    std::string spillError;
    const PcmSink feed = [&](const int16_t* s, size_t frames) {
        // Encoder output accumulates in m_pending until takeFrames moves whole frames out of it.
        encodeOk = enc->encode(s, frames, m_pending);
        if (encodeOk && !takeFrames(&spillError)) encodeOk = false;
        return encodeOk;
    };
    if (!target(base + enc->delay(), end, feed, error)) {
        // The reason is replaced only when the encoder or the spill failed; a failure inside
        // target keeps the reason target wrote.
        if (!encodeOk) *error = spillError.empty() ? std::string(texts::kEncodeFailed) : spillError;
        return false;
    }
    // Flushing pushes the encoder's remaining frames into m_pending for the last takeFrames.
    if (!enc->flush(m_pending)) {
        *error = std::string(texts::kEncodeFailed);
        return false;
    }
    // A frame cut short at the very end is left out.
    return takeFrames(error);
}

bool Splicer::takeFrames(std::string* error) {
    size_t at = 0;
    // A header needs four bytes to parse; once frames have ended, no more are taken.
    while (!m_framesEnded && at + 4 <= m_pending.size()) {
        const auto h = parseHeader(&m_pending[at]);
        if (!h || (h->layer == 3 && at + size_t(h->size()) <= m_pending.size() &&
                   !parseSideInfo(*h, &m_pending[at], size_t(h->size())))) {
            m_framesEnded = true;  // the frames before it are all there is
            break;
        }
        if (at + size_t(h->size()) > m_pending.size()) break;  // the rest comes later
        // The offset is taken before the append, so it is where frame 0, 1024, 2048 and so on
        // begins.
        if (m_frameSizes.size() % kCheckpoint == 0) m_checkpoints.push_back(m_spill->size());
        std::vector<uint8_t> frame(m_pending.begin() + std::ptrdiff_t(at),
                                   m_pending.begin() + std::ptrdiff_t(at) + h->size());
        // Rewriting the frame gives it its own main data, so its size can differ from the header's
        // size.
        if (m_reservoir && h->layer == 3 && !takeMainData(*h, frame)) {
            m_framesEnded = true;
            break;
        }
        if (!m_spill->append(frame.data(), frame.size())) {
            *error = m_spill->error();
            return false;
        }
        m_frameSizes.push_back(uint16_t(frame.size()));
        at += size_t(h->size());
    }
    // After the end, everything still pending is dropped, including later encoder output;
    // otherwise only the bytes taken are removed.
    m_pending.erase(m_pending.begin(),
                    m_framesEnded ? m_pending.end() : m_pending.begin() + std::ptrdiff_t(at));
    return true;
}

bool Splicer::takeMainData(const FrameHeader& h, std::vector<uint8_t>& frame) {
    const auto side = parseSideInfo(h, frame.data(), frame.size());
    if (!side) return false;
    const size_t fixed = size_t(h.headerSize() + h.sideInfoSize());
    const size_t payloadAt = m_mainData.size();
    m_mainData.insert(m_mainData.end(), frame.begin() + std::ptrdiff_t(fixed), frame.end());
    const size_t length = size_t(side->mainDataBytes());
    // Main data begins mainDataBegin bytes before this frame's payload, so it must lie inside what
    // has been collected.
    if (size_t(side->mainDataBegin) > payloadAt ||
        payloadAt - size_t(side->mainDataBegin) + length > m_mainData.size())
        return false;
    const auto from = m_mainData.begin() + std::ptrdiff_t(payloadAt - size_t(side->mainDataBegin));
    frame.resize(fixed);
    frame.insert(frame.end(), from, from + std::ptrdiff_t(length));
    // The frame now borrows nothing, so its main data begins at zero.
    setMainDataBegin(h, frame.data(), 0);
    // Only the last reach's bytes can be borrowed again.
    const size_t keep = size_t(h.maxMainDataBegin()) + 1;
    // With maxMainDataBegin 511, keep is 512, so the buffer is cut back to 512 bytes once it
    // passes 2048.
    if (m_mainData.size() > 4 * keep)
        m_mainData.erase(m_mainData.begin(), m_mainData.end() - std::ptrdiff_t(keep));
    return true;
}

bool Splicer::encodedBytes(int64_t j, std::vector<uint8_t>& bytes) {
    if (j < 0 || j >= int64_t(m_frameSizes.size())) return false;
    // For j = 2050, start at checkpoint 2 (frame 2048) and add the sizes of frames 2048 and 2049.
    int64_t offset = m_checkpoints[size_t(j) / kCheckpoint];
    for (size_t i = size_t(j) / kCheckpoint * kCheckpoint; i < size_t(j); ++i)
        offset += m_frameSizes[i];
    bytes.resize(m_frameSizes[size_t(j)]);
    return m_spill->read(offset, bytes.data(), bytes.size());
}

std::optional<EncodedFrame> Splicer::encodedFrame(int64_t k) {
    std::vector<uint8_t> bytes;
    // Source frame k is encoder frame k - m_offset.
    if (!encodedBytes(k - m_offset, bytes)) return std::nullopt;
    const auto h = parseHeader(bytes.data());
    if (!h) return std::nullopt;
    EncodedFrame f{*h, {}};
    if (h->layer == 3) {
        const auto side = parseSideInfo(*h, bytes.data(), bytes.size());
        if (!side) return std::nullopt;
        f.side = *side;
    }
    return f;
}

}  // namespace splicora::gapless
