// Walking the frames of a stretch of MPEG audio that arrives in chunks (as a
// streamed copy reads it): counts frames, their bytes and samples, and on
// request the reflected CRC-16 of the frame bytes and a thinned list of frame
// offsets for a seek table. Bytes that do not start a frame are stepped over
// one at a time until a frame header turns up again.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace splicora::cutsplice {

class FrameWalk {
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
    void frameStarts(int64_t offset, int length, int samples, int rate);

    Options m_options;
    int64_t m_base = 0;       // offset of the current stretch's first byte
    int64_t m_fed = 0;        // bytes of the current stretch seen so far
    int64_t m_inFrame = 0;    // bytes of the current frame still to come
    uint8_t m_carry[3] = {};  // the last bytes of a chunk that may start a header
    int m_carryLength = 0;
    int64_t m_frames = 0, m_frameBytes = 0, m_samples = 0;
    int m_sampleRate = 0;
    uint16_t m_crc = 0;
    std::vector<int64_t> m_offsets;
    int64_t m_step = 1;
};

}  // namespace splicora::cutsplice
