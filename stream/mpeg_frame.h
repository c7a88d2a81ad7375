// One MPEG audio frame header read the way decoders read it: the frame's true
// length in bytes (Layer I slots, the 144/72 rules of Layers II and III), its
// samples, whether a CRC follows the header and how long the Layer III side
// information is. Pure functions over the header's four bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace splicora::stream {

enum class MpegVersion { V1, V2, V25 };

struct FrameHeader {
    MpegVersion version = MpegVersion::V1;
    int layer = 3;        // 1, 2 or 3
    bool hasCrc = false;  // protection bit clear: two CRC bytes follow the header
    int bitrateKbps = 0;
    int sampleRate = 0;  // Hz
    bool padding = false;
    bool mono = false;       // channel mode 3
    int length = 0;          // bytes, header included
    int samples = 0;         // per channel
    int sideInfoLength = 0;  // Layer III only, else 0
};

// The header at the start of bytes (at least 4), or nothing when it is not a
// frame a decoder would play: no sync, reserved version/layer/rate, free or bad
// bitrate.
std::optional<FrameHeader> parseFrameHeader(std::span<const uint8_t> bytes);

// parseFrameHeader for walks over many frames, which mostly repeat a few
// headers (the padding bit and the channel mode extension change, little
// else): the last headers parsed are kept by their four bytes.
class FrameHeaderMemo {
  public:
    std::optional<FrameHeader> parse(std::span<const uint8_t> bytes);

  private:
    static constexpr int kEntries = 4;
    uint32_t m_keys[kEntries] = {};  // 0: empty (no header starts with a zero byte)
    FrameHeader m_headers[kEntries];
    int m_next = 0;  // the entry the next new header takes
};

// Offset of the Layer III side information inside the frame: after the header
// and, when present, the CRC.
inline int sideInfoOffset(const FrameHeader& h) { return h.hasCrc ? 6 : 4; }

// Bytes of the frame that carry main data (Layer III): the frame minus header,
// CRC and side information.
inline int mainDataLength(const FrameHeader& h) {
    return h.length - sideInfoOffset(h) - h.sideInfoLength;
}

}  // namespace splicora::stream
