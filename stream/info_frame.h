// The metadata frame encoders put first in a Layer III stream: a frame
// without audio whose side-information space holds a Xing or Info header
// (frame and byte counts, a 100-entry seek table) and often an encoder tag
// behind it (encoder name, delay and padding, music length, music CRC and a
// CRC over the tag itself), or a VBRI header. Finding, reading and updating it
// are pure functions over the frame's bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace splicora::stream {

enum class MetadataKind { Xing, Info, Vbri };

// The encoder tag behind a Xing/Info header. Offsets count from the frame's first byte.
struct EncoderTag {
    int offset = 0;            // of the 9-byte encoder name
    std::string encoder;       // the name with trailing NULs and blanks removed
    int encoderDelay = 0;      // samples the decoder drops at the start
    int encoderPadding = 0;    // samples the decoder drops at the end
    uint32_t musicLength = 0;  // bytes from the metadata frame's first byte to the last audio byte
    uint16_t musicCrc = 0;     // reflected CRC-16 of the audio frames after the metadata frame
    uint16_t tagCrc = 0;
    bool tagCrcValid = false;  // tagCrc matches the frame's bytes before it
};

struct MetadataFrame {
    MetadataKind kind = MetadataKind::Info;
    int markerOffset = 0;                                     // of "Xing", "Info" or "VBRI"
    std::optional<uint32_t> frames;                           // the frames field
    std::optional<uint32_t> bytes;                            // the bytes field
    int framesOffset = -1, bytesOffset = -1, tocOffset = -1;  // -1 when the field is absent
    std::optional<EncoderTag> tag;                            // Xing/Info only
};

// The metadata header of a Layer III frame; frame holds the whole frame (its
// length from the header) or at least as much as is at hand. Nothing for
// audio frames, Layers I and II, and headers cut off by the end of frame.
std::optional<MetadataFrame> findMetadataFrame(std::span<const uint8_t> frame);

// New values for a metadata frame; fields left empty stay as they are.
struct MetadataUpdate {
    std::optional<uint32_t> frames;
    std::optional<uint32_t> bytes;
    std::optional<std::array<uint8_t, 100>> toc;
    std::optional<uint32_t> musicLength;
    std::optional<uint16_t> musicCrc;
};

// Writes the update into frame at the places m names (fields the header does
// not have are skipped) and, when there is an encoder tag, recomputes its tag
// CRC so that it covers the new bytes.
void applyMetadataUpdate(std::span<uint8_t> frame, const MetadataFrame& m,
                         const MetadataUpdate& update);

// The CRC the encoder tag should carry: over the frame's bytes before the tag CRC.
uint16_t encoderTagCrc(std::span<const uint8_t> frame, const EncoderTag& tag);

// A seek table: entry i is 256 * (offset of the frame at i percent of the
// frames) / totalBytes, capped at 255. frameOffsets ascend and count from the
// same origin as totalBytes.
std::array<uint8_t, 100> makeSeekTable(std::span<const int64_t> frameOffsets, int64_t totalBytes);

}  // namespace splicora::stream
