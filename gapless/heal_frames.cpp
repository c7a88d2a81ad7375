// The output's frames made of the inputs' frames, and the audio it should
// hold: what the seam healer's re-encode reads.
#include <algorithm>
#include <cmath>

#include "heal_engine.h"
#include "pcm_decoder.h"
#include "texts.h"

namespace splicora::gapless {

// Without an encoder tag every decoded sample plays; with one, play starts past the encoder and
// decoder delays, and the end moves from frames * spf (100 frames of 1152: 115200) by the decoder
// delay less the padding.
InputGrid HealInput::grid() const {
    InputGrid g;
    g.frames = frames->audioFrames();
    g.samplesPerFrame = frames->samplesPerFrame();
    g.playEnd = g.frames * g.samplesPerFrame;
    if (model->hasEncoderTag()) {
        g.playStart = model->encoderDelay() + stream::kDecoderDelay;
        g.playEnd += stream::kDecoderDelay - model->encoderPadding();
    }
    return g;
}

// Parts are in order of outFirst: upper_bound finds the first part starting after k, and the one
// before it holds k; a k before every part falls to the first.
const Part& PlannedFrames::partOf(int64_t k) const {
    const auto& parts = m_plan.parts;
    const auto it = std::upper_bound(parts.begin(), parts.end(), k,
                                     [](int64_t v, const Part& p) { return v < p.outFirst; });
    return it == parts.begin() ? parts.front() : *(it - 1);
}

bool PlannedFrames::noted(bool ok, int64_t k) {
    if (!ok) m_error = m_inputs[size_t(partOf(k).input)].reader->error();
    return ok;
}

bool PlannedFrames::readHeader(int64_t k, FrameHeader& header) {
    return noted(source(k).readHeader(inputFrame(k), header), k);
}

bool PlannedFrames::readFrame(int64_t k, std::vector<uint8_t>& bytes, FrameHeader& header) {
    return noted(source(k).readFrame(inputFrame(k), bytes, header), k);
}

bool PlannedFrames::readBytesBefore(int64_t k, int count, std::vector<uint8_t>& out) {
    return noted(source(k).readBytesBefore(inputFrame(k), count, out), k);
}

bool PlannedFrames::positionsBefore(int64_t k, int count, std::vector<int64_t>& out) {
    return noted(source(k).positionsBefore(inputFrame(k), count, out), k);
}

// Frames below m_count are the other input's, from m_first on; the rest are this input's own, from
// 0; an error comes from whichever was read.
bool ContinuedFrames::readHeader(int64_t k, FrameHeader& header) {
    const bool ok = k < m_count ? m_before.readHeader(m_first + k, header)
                                : m_frames.readHeader(k - m_count, header);
    if (!ok) m_error = k < m_count ? m_before.readError() : m_frames.readError();
    return ok;
}

bool ContinuedFrames::readFrame(int64_t k, std::vector<uint8_t>& bytes, FrameHeader& header) {
    const bool ok = k < m_count ? m_before.readFrame(m_first + k, bytes, header)
                                : m_frames.readFrame(k - m_count, bytes, header);
    if (!ok) m_error = k < m_count ? m_before.readError() : m_frames.readError();
    return ok;
}

// The reader keeps references to inputs and plan, which must outlive it. Each call writes [from,
// to) to sink in order: a part decoded straight to its seam's fadeBegin, then the blend to
// fadeEnd, then the next part.
TargetAudio plannedAudio(std::vector<HealInput>& inputs, const EditPlan& plan) {
    return [&inputs, &plan](int64_t from, int64_t to, const PcmSink& sink, std::string* error) {
        const FrameHeader& format = inputs[0].frames->format();
        const int spf = format.samplesPerFrame();
        const size_t channels = size_t(format.channels());
        const auto decode = [&](size_t p, int64_t x, int64_t y, const PcmSink& into) {
            const Part& part = plan.parts[p];
            // A re-encoded part takes its audio from audioInput at audioShift; a copied part
            // decodes its own input, moved by its shift.
            HealInput& in = inputs[size_t(part.reencoded ? part.audioInput : part.input)];
            const int64_t shift = part.reencoded ? part.audioShift : part.shift(spf);
            if (in.audio) return in.audio(x + shift, y + shift, into, error);
            const int64_t at = shift + in.decodedShift;
            return decodeSamples(in.decodedFrames(), x + at, y + at, into, error);
        };
        const auto collect = [&](size_t p, int64_t x, int64_t y, std::vector<int16_t>& out) {
            out.clear();
            return decode(p, x, y, [&](const int16_t* s, size_t n) {
                out.insert(out.end(), s, s + n * channels);
                return true;
            });
        };
        if (from < 0) {  // before the output's first frame: silence
            // Only samples below 0 are zeros; when to is below 0 too, from becomes 0, past to, and
            // nothing more is written.
            const std::vector<int16_t> zeros(size_t(std::min<int64_t>(to, 0) - from) * channels, 0);
            if (!sink(zeros.data(), zeros.size() / channels)) return false;
            from = 0;
        }
        const size_t last = plan.parts.size() - 1;
        for (size_t p = 0; p <= last && from < to; ++p) {
            const int64_t end = p < last ? plan.seams[p].fadeBegin : to;
            if (from < std::min(to, end)) {
                if (!decode(p, from, std::min(to, end), sink)) return false;
                from = std::min(to, end);
            }
            if (p == last || from >= to) continue;
            // The blend: this part fading out, the next one fading in.
            const Seam& s = plan.seams[p];
            const int64_t y = std::min(to, s.fadeEnd);
            // A seam with no width (crossfade 0) gets no blend: the next part starts at fadeBegin.
            if (from >= y) continue;
            std::vector<int16_t> a, b;
            if (!collect(p, from, y, a) || !collect(p + 1, from, y, b)) return false;
            const double width = double(s.fadeEnd - s.fadeBegin);
            for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
                const int64_t t = from + int64_t(i / channels);
                // Linear gain at each sample's middle: over a width of 4, g is 0.125, 0.375,
                // 0.625, 0.875; the mixed value is rounded and clamped to the 16-bit range.
                const double g = (double(t - s.fadeBegin) + 0.5) / width;
                a[i] = int16_t(std::clamp(std::lround(a[i] * (1 - g) + b[i] * g), -32768L, 32767L));
            }
            if (!sink(a.data(), a.size() / channels)) return false;
            from = y;
        }
        return true;
    };
}

}  // namespace splicora::gapless
