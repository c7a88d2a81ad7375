// The one frame walker behind every command that steps through MPEG audio
// by the frames' own headers: bytes arrive in chunks (a file read piece by
// piece, or a copy as it streams), and the scanner says where each frame
// starts, which bytes belong to frames, and how many bytes it stepped over.
// Bytes that do not start a frame are stepped over one at a time until a
// frame header turns up again.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "mpeg_frame.h"

namespace splicora::stream {

class FrameScanner {
  public:
    struct Options {
        // After the first frame, only frames of its version, layer and
        // sampling rate count; others are stepped over like any other bytes
        // (a stray sync pattern inside a tag or junk rarely matches all three).
        bool lockKind = false;
    };
    // What the scanner tells its caller, in the order of the bytes.
    class Sink {
      public:
        virtual ~Sink() = default;
        // A frame starts at offset (counted as restart() set it).
        virtual void frameStarts(int64_t offset, const FrameHeader& header) = 0;
        // The next bytes of the current frame, its header included.
        virtual void frameBytes(std::span<const uint8_t> bytes) { (void)bytes; }
    };

    FrameScanner() = default;
    explicit FrameScanner(Options options) : m_options(options) {}

    // Starts a new stretch whose first byte has the offset base: a frame never
    // runs from one stretch into the next.
    void restart(int64_t base);
    // The next bytes of the current stretch.
    void feed(std::span<const uint8_t> bytes, Sink& sink);

    // Bytes of the last frame still to come: not 0 at the end of a stretch
    // when its last frame was cut off.
    int64_t pendingBytes() const { return m_inFrame; }
    // Bytes stepped over because they started no frame (of the locked kind),
    // over all stretches; the up to three bytes still held at the end of a
    // stretch are not counted.
    int64_t skippedBytes() const { return m_skipped; }
    // The first frame's header, which sets the kind under lockKind.
    const std::optional<FrameHeader>& firstHeader() const { return m_first; }

  private:
    bool accepts(const FrameHeader& h) const;

    Options m_options;
    int64_t m_base = 0;       // offset of the current stretch's first byte
    int64_t m_fed = 0;        // bytes of the current stretch seen so far
    int64_t m_inFrame = 0;    // bytes of the current frame still to come
    uint8_t m_carry[3] = {};  // the last bytes of a chunk that may start a header
    int m_carryLength = 0;
    int64_t m_skipped = 0;
    std::optional<FrameHeader> m_first;
    FrameHeaderMemo m_headers;
};

// True when two headers are frames of one stream: same version, layer and
// sampling rate (the channel mode and the bitrate may change from frame to frame).
bool sameKind(const FrameHeader& a, const FrameHeader& b);

}  // namespace splicora::stream
