#include "frame_walk.h"

#include <algorithm>

#include "crc16.h"

namespace splicora::cutsplice {

namespace {

// The seek table needs 100 points; a few thousand kept offsets keep it exact
// to well under one of its 256 steps whatever the file's length.
constexpr size_t kMaxOffsets = 8192;

}  // namespace

void FrameWalk::startStretch(int64_t base) { m_scanner.restart(base); }

void FrameWalk::feed(std::span<const uint8_t> bytes) { m_scanner.feed(bytes, *this); }

void FrameWalk::frameStarts(int64_t offset, const stream::FrameHeader& header) {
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
    m_frameBytes += header.length;
    m_samples += header.samples;
    m_sampleRate = header.sampleRate;
}

void FrameWalk::frameBytes(std::span<const uint8_t> bytes) {
    if (m_options.crc) m_crc = stream::crc16Reflected(bytes, m_crc);
}

int64_t FrameWalk::frameOffset(int64_t k) const {
    if (m_offsets.empty()) return 0;
    const auto idx = static_cast<size_t>(
        std::clamp<int64_t>(k / m_step, 0, static_cast<int64_t>(m_offsets.size()) - 1));
    return m_offsets[idx];
}

}  // namespace splicora::cutsplice
