#include "layer3_side_info.h"

#include <algorithm>

#include "crc16.h"

namespace splicora::cutsplice {

namespace {

// Bits of the side information before the granules: main_data_begin,
// private bits and (MPEG-1 only) four scfsi bits per channel.
int preambleBits(const stream::FrameHeader& h) {
    if (h.version == stream::MpegVersion::V1) return 9 + (h.mono ? 5 : 3) + (h.mono ? 4 : 8);
    return 8 + (h.mono ? 1 : 2);
}

// Bits per granule and channel: part2_3_length 12, big_values 9,
// global_gain 8, scalefac_compress 4 (MPEG-2: 9), window_switching 1, 22 bits
// of block type or table selection and regions, then preflag (MPEG-1 only),
// scalefac_scale and count1table_select.
int granuleChannelBits(const stream::FrameHeader& h) {
    return h.version == stream::MpegVersion::V1 ? 59 : 63;
}

// Reads count bits (at most 16) MSB first from bit position bit of bytes.
int readBits(std::span<const uint8_t> bytes, int bit, int count) {
    int v = 0;
    for (int i = 0; i < count; ++i, ++bit) v = (v << 1) | ((bytes[bit / 8] >> (7 - bit % 8)) & 1);
    return v;
}

constexpr int kPart23Bits = 12;
// global_gain follows part2_3_length (12 bits) and big_values (9 bits).
constexpr int kGlobalGainBit = 21;

// Bit of the granule-and-channel block inside the side information.
int granuleChannelBit(const stream::FrameHeader& h, int granule, int channel) {
    const int channels = h.mono ? 1 : 2;
    return preambleBits(h) + (granule * channels + channel) * granuleChannelBits(h);
}

}  // namespace

int mainDataBegin(std::span<const uint8_t> frame, const stream::FrameHeader& h) {
    return readBits(frame.subspan(static_cast<size_t>(stream::sideInfoOffset(h))), 0,
                    h.version == stream::MpegVersion::V1 ? 9 : 8);
}

int part23Length(std::span<const uint8_t> frame, const stream::FrameHeader& h, int granule,
                 int channel) {
    return readBits(frame.subspan(static_cast<size_t>(stream::sideInfoOffset(h))),
                    granuleChannelBit(h, granule, channel), kPart23Bits);
}

uint16_t layer3FrameCrc(std::span<const uint8_t> frame, const stream::FrameHeader& h) {
    const uint16_t crc = stream::crc16Frame(frame.subspan(2, 2));
    return stream::crc16Frame(frame.subspan(static_cast<size_t>(stream::sideInfoOffset(h)),
                                            static_cast<size_t>(h.sideInfoLength)),
                              crc);
}

void silenceFrame(std::span<uint8_t> frame, const stream::FrameHeader& h) {
    const auto side = frame.subspan(static_cast<size_t>(stream::sideInfoOffset(h)),
                                    static_cast<size_t>(h.sideInfoLength));
    std::fill(side.begin(), side.end(), uint8_t{0});
    renewFrameCrc(frame, h);
}

int globalGainBit(const stream::FrameHeader& h, int granule, int channel) {
    return stream::sideInfoOffset(h) * 8 + granuleChannelBit(h, granule, channel) + kGlobalGainBit;
}

void renewFrameCrc(std::span<uint8_t> frame, const stream::FrameHeader& h) {
    if (!h.hasCrc) return;
    const uint16_t crc = layer3FrameCrc(frame, h);
    frame[4] = static_cast<uint8_t>(crc >> 8);
    frame[5] = static_cast<uint8_t>(crc);
}

}  // namespace splicora::cutsplice
