// Walking the frames of a stretch of MPEG audio that arrives in chunks (as a
// streamed copy reads it): counts frames, their bytes and samples, and on
// request the reflected CRC-16 of the frame bytes and a thinned list of frame
// offsets for a seek table. The stream model's frame scanner finds the frames.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "frame_scanner.h"

namespace splicora::cutsplice {

class FrameWalk : private stream::FrameScanner::Sink {
  public:
    struct Options {
        bool crc = false;      // keep the CRC-16 (0xA001) of every frame byte
        bool offsets = false;  // keep frame offsets, thinned to at most a few thousand
    };
    FrameWalk() = default;
    explicit FrameWalk(Options options) : m_options(options) {}

    // Starts a new stretch: frames never run from one stretch into the next.
    // base is the offset the stretch's first byte has in the counting of
    // offsets (for a seek table: bytes from the first audio frame).
    void startStretch(int64_t base);
    // The next bytes of the current stretch.
    void feed(std::span<const uint8_t> bytes);

    int64_t frames() const { return m_frames; }
    int64_t frameBytes() const { return m_frameBytes; }
    int64_t samples() const { return m_samples; }    // per channel
    int sampleRate() const { return m_sampleRate; }  // of the last frame, 0 before any
    uint16_t crc() const { return m_crc; }
    // Offsets of every step-th frame from the first; frameOffset(k) gives the
    // kept offset nearest below frame k.
    int64_t frameOffset(int64_t k) const;
    int64_t offsetStep() const { return m_step; }

  private:
    void frameStarts(int64_t offset, const stream::FrameHeader& header) override;
    void frameBytes(std::span<const uint8_t> bytes) override;

    Options m_options;
    stream::FrameScanner m_scanner;
    int64_t m_frames = 0, m_frameBytes = 0, m_samples = 0;
    int m_sampleRate = 0;
    uint16_t m_crc = 0;
    std::vector<int64_t> m_offsets;
    int64_t m_step = 1;
};

}  // namespace splicora::cutsplice
