#include "frame_walk.h"

#include <algorithm>
#include <array>

#include "crc16.h"
#include "mpeg_frame.h"

namespace splicora::cutsplice {

namespace {

// The seek table needs 100 points; a few thousand kept offsets keep it exact
// to well under one of its 256 steps whatever the file's length.
constexpr size_t kMaxOffsets = 8192;

}  // namespace

void FrameWalk::startStretch(int64_t base) {
    m_base = base;
    m_fed = 0;
    m_inFrame = 0;
    m_carryLength = 0;
}

void FrameWalk::frameStarts(int64_t offset, int length, int samples, int rate) {
    if (m_options.offsets && m_frames % m_step == 0) {
        if (m_offsets.size() == kMaxOffsets) {
            // Keep every other offset and take half as many from now on.
            for (size_t i = 0; i < kMaxOffsets / 2; ++i) m_offsets[i] = m_offsets[2 * i];
            m_offsets.resize(kMaxOffsets / 2);
            m_step *= 2;
        }
        if (m_frames % m_step == 0) m_offsets.push_back(offset);
    }
    ++m_frames;
    m_frameBytes += length;
    m_samples += samples;
    m_sampleRate = rate;
}

void FrameWalk::feed(std::span<const uint8_t> bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        if (m_inFrame > 0) {
            const auto n = static_cast<size_t>(std::min<int64_t>(m_inFrame, bytes.size() - i));
            if (m_options.crc) m_crc = crc16Reflected(bytes.subspan(i, n), m_crc);
            m_inFrame -= static_cast<int64_t>(n);
            i += n;
            continue;
        }
        // A header may start in the carry of the previous chunk.
        std::array<uint8_t, 4> h{};
        int have = 0;
        for (int c = 0; c < m_carryLength && have < 4; ++c) h[have++] = m_carry[c];
        for (size_t j = i; j < bytes.size() && have < 4; ++j) h[have++] = bytes[j];
        if (have < 4) {
            // Too few bytes left in this chunk: carry them to the next.
            for (size_t j = i; j < bytes.size(); ++j) m_carry[m_carryLength++] = bytes[j];
            break;
        }
        const int64_t at = m_base + m_fed + static_cast<int64_t>(i) - m_carryLength;
        const auto header = parseFrameHeader(h);
        if (!header) {
            // Step over one byte: from the carry first, else from the chunk.
            if (m_carryLength > 0) {
                std::copy(m_carry + 1, m_carry + m_carryLength, m_carry);
                --m_carryLength;
            } else {
                ++i;
            }
            continue;
        }
        frameStarts(at, header->length, header->samples, header->sampleRate);
        m_inFrame = header->length;
        if (m_carryLength > 0) {
            const std::span<const uint8_t> carried(m_carry, static_cast<size_t>(m_carryLength));
            if (m_options.crc) m_crc = crc16Reflected(carried, m_crc);
            m_inFrame -= m_carryLength;
            m_carryLength = 0;
        }
    }
    m_fed += static_cast<int64_t>(bytes.size());
}

int64_t FrameWalk::frameOffset(int64_t k) const {
    if (m_offsets.empty()) return 0;
    const auto idx = static_cast<size_t>(
        std::clamp<int64_t>(k / m_step, 0, static_cast<int64_t>(m_offsets.size()) - 1));
    return m_offsets[idx];
}

}  // namespace splicora::cutsplice
