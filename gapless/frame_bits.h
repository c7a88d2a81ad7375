// The bits of MPEG audio frames that the re-encode reads and rewrites: the
// header fields it copies to the encoder and changes (bitrate index, padding,
// channel mode), and the Layer III side information in full (main_data_begin
// and every granule's part2_3_length and block type, which the shared side
// information helpers leave out). Pure functions over bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "header.h"
#include "layer3_side_info.h"
#include "mpeg_frame.h"

namespace splicora::gapless {

// A Layer II or III frame header as the cut reads it (length, samples, CRC,
// side information size), with the raw fields the re-encode copies to the
// encoder and rewrites.
struct FrameHeader : stream::FrameHeader {
    analysis::HeaderBytes bytes{};  // the four header bytes it was read from
    int bitrateIndex = 0;           // 1..14 (free format and "bad" are not frames here)
    int mode = 0;                   // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono

    bool mpeg1() const { return version == stream::MpegVersion::V1; }
    int channels() const { return mono ? 1 : 2; }
    int samplesPerFrame() const { return samples; }
    // Header plus its optional CRC.
    int headerSize() const { return stream::sideInfoOffset(*this); }
    // Layer III side information: 32/17 bytes (MPEG-1 stereo/mono), 17/9 (MPEG-2/2.5).
    int sideInfoSize() const { return sideInfoLength; }
    // main_data_begin's reach back: 9 bits for MPEG-1, 8 for MPEG-2/2.5.
    int maxMainDataBegin() const { return cutsplice::maxMainDataBegin(*this); }
    int size() const { return length; }
    // The frame size this header would give with another bitrate or padding.
    int sizeWith(int bitrateIndex, bool padding) const;
};

// Reads a Layer II or III frame header from four bytes; nothing for anything
// else (no sync, reserved fields, free format, Layer I).
std::optional<FrameHeader> parseHeader(const uint8_t* p);

// Header byte 3 (index 2): bitrate index << 4 | sampling index << 2 | padding << 1 | private.
void setBitrateAndPadding(uint8_t* header, int bitrateIndex, bool padding);

// One granule of one channel in the Layer III side information.
struct GranuleChannel {
    int part23Length = 0;  // bits of scale factors and Huffman data
    int blockType = 0;     // 0 long, 1 start, 2 short, 3 stop
    bool mixedBlock = false;
};

struct SideInfo {
    int mainDataBegin = 0;  // bytes the frame's main data starts before its own payload
    int granules = 0;       // 2 for MPEG-1, 1 for MPEG-2/2.5
    int channels = 0;
    std::array<std::array<GranuleChannel, 2>, 2> gr{};
    int mainDataBits() const;
    int mainDataBytes() const { return (mainDataBits() + 7) / 8; }
    // True when every channel of granule g is a long block.
    bool longBlocks(int g) const;
};

// Reads the side information of a Layer III frame whose first byte is frame[0];
// n is the number of bytes available.
std::optional<SideInfo> parseSideInfo(const FrameHeader& h, const uint8_t* frame, size_t n);
// Writes main_data_begin into a Layer III frame's side information.
void setMainDataBegin(const FrameHeader& h, uint8_t* frame, int value);
// Recomputes the CRC-16 of a protected Layer III frame (over header bytes 3-4
// and the side information); nothing for an unprotected frame.
void updateLayer3Crc(const FrameHeader& h, uint8_t* frame);

}  // namespace splicora::gapless
