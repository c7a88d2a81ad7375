// The Layer III side information: where a frame's main data begins in the
// bit reservoir (main_data_begin, bytes back into the main data of the frames
// before it), and silencing a frame by zeroing its granules, with the frame
// CRC written anew when the frame carries one. Pure functions over one
// frame's bytes.
#pragma once

#include <cstdint>
#include <span>

#include "mpeg_frame.h"

namespace splicora::cutsplice {

// main_data_begin of a Layer III frame: 9 bits in MPEG-1, 8 bits in MPEG-2/2.5.
int mainDataBegin(std::span<const uint8_t> frame, const stream::FrameHeader& h);

// The largest main_data_begin the version allows.
inline int maxMainDataBegin(const stream::FrameHeader& h) {
    return h.version == stream::MpegVersion::V1 ? 511 : 255;
}

// part2_3_length of one granule and channel (granule 0 or 1 in MPEG-1, 0 in
// MPEG-2/2.5; channel 0, or 1 when not mono).
int part23Length(std::span<const uint8_t> frame, const stream::FrameHeader& h, int granule,
                 int channel);

// Makes the frame decode to silence without reading the reservoir: the whole
// side information is zeroed (main_data_begin 0, part2_3_length 0 and every
// other granule field 0), the frame CRC is recomputed when the frame has one.
// The main data bytes stay: later frames may take their data from them.
void silenceFrame(std::span<uint8_t> frame, const stream::FrameHeader& h);

// The frame CRC over header bytes 3 and 4 and the side information, as a
// protected Layer III frame stores it in bytes 5 and 6.
uint16_t layer3FrameCrc(std::span<const uint8_t> frame, const stream::FrameHeader& h);

}  // namespace splicora::cutsplice

namespace splicora::cutsplice {

// Granules per frame: two in MPEG-1, one in MPEG-2/2.5.
inline int granuleCount(const stream::FrameHeader& h) { return h.version == stream::MpegVersion::V1 ? 2 : 1; }

// The bit of the frame, counted from its first byte, where global_gain of one
// granule and channel begins: the same for every frame of one version,
// channel count and protection. global_gain is the 8-bit quantizer step of
// the granule's spectrum, one step being 2^(1/4) in amplitude (1.505 dB).
int globalGainBit(const stream::FrameHeader& h, int granule, int channel);

// global_gain at that bit. Its eight bits lie in two bytes, the second
// inside the side information whatever the bit (fields follow it).
inline int globalGainAt(std::span<const uint8_t> frame, int bit) {
    const auto at = static_cast<size_t>(bit / 8);
    const unsigned word = (unsigned{frame[at]} << 8) | frame[at + 1];
    return static_cast<int>((word >> (8 - bit % 8)) & 0xFFu);
}

// Writes global_gain (0..255) at that bit; the other bits of its two bytes
// stay, and the frame CRC is left to renewFrameCrc.
inline void setGlobalGainAt(std::span<uint8_t> frame, int bit, int value) {
    const auto at = static_cast<size_t>(bit / 8);
    const int shift = 8 - bit % 8;
    const unsigned mask = 0xFFu << shift;
    const unsigned word = (((unsigned{frame[at]} << 8) | frame[at + 1]) & ~mask) |
                          ((static_cast<unsigned>(value) << shift) & mask);
    frame[at] = static_cast<uint8_t>(word >> 8);
    frame[at + 1] = static_cast<uint8_t>(word);
}

// Writes the frame CRC anew over the frame's current side information, when
// the frame carries one.
void renewFrameCrc(std::span<uint8_t> frame, const stream::FrameHeader& h);

}  // namespace splicora::cutsplice
