#include "frame_bits.h"

#include "bit_io.h"
#include "layer3_side_info.h"

namespace splicora::gapless {

namespace {

constexpr uint8_t kSync2Mask = 0xE0;           // byte 2: the last three sync bits
constexpr int kVersionShift = 3;               // byte 2 bits 4-3
constexpr int kLayerShift = 1;                 // byte 2 bits 2-1: 3 = I, 2 = II, 1 = III
constexpr uint8_t kProtectionBit = 0x01;       // byte 2: clear when a CRC follows
constexpr uint8_t kPaddingBit = 0x02;          // byte 3
constexpr uint8_t kSamplingAndPrivate = 0x0D;  // byte 3: sampling index and private bit

// kb/s by bitrate index: MPEG-1 Layer II, MPEG-1 Layer III, MPEG-2/2.5 Layers II and III.
constexpr int kKbps[3][16] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
};
constexpr int kBaseRates[3] = {44100, 48000, 32000};

}  // namespace

int bitrateKbps(int versionBits, int layer, int bitrateIndex) {
    if (bitrateIndex < 0 || bitrateIndex > 15 || layer < 2) return 0;
    const int table = versionBits == 3 ? (layer == 2 ? 0 : 1) : 2;
    return kKbps[table][bitrateIndex];
}

int FrameHeader::samplesPerFrame() const { return layer == 3 && !mpeg1() ? 576 : 1152; }

int FrameHeader::sideInfoSize() const {
    if (layer != 3) return 0;
    if (mpeg1()) return channels() == 1 ? 17 : 32;
    return channels() == 1 ? 9 : 17;
}

int FrameHeader::sizeWith(int index, bool pad) const {
    const int k = bitrateKbps(versionBits, layer, index);
    // Layer III MPEG-2/2.5 frames hold half the samples, so half the bytes.
    const int factor = layer == 3 && !mpeg1() ? 72 : 144;
    return factor * k * 1000 / sampleRate + (pad ? 1 : 0);
}

std::optional<FrameHeader> parseHeader(const uint8_t* p) {
    if (p[0] != 0xFF || (p[1] & kSync2Mask) != kSync2Mask) return std::nullopt;
    FrameHeader h;
    h.versionBits = (p[1] >> kVersionShift) & 3;
    const int layerBits = (p[1] >> kLayerShift) & 3;
    if (h.versionBits == 1 || layerBits == 0 || layerBits == 3) return std::nullopt;
    h.layer = 4 - layerBits;
    h.crc = (p[1] & kProtectionBit) == 0;
    h.bitrateIndex = p[2] >> 4;
    h.sampleRateIndex = (p[2] >> 2) & 3;
    if (h.bitrateIndex == 0 || h.bitrateIndex == 15 || h.sampleRateIndex == 3) return std::nullopt;
    h.padding = (p[2] & kPaddingBit) != 0;
    h.mode = p[3] >> 6;
    h.modeExtension = (p[3] >> 4) & 3;
    h.kbps = bitrateKbps(h.versionBits, h.layer, h.bitrateIndex);
    const int divisor = h.versionBits == 3 ? 1 : h.versionBits == 2 ? 2 : 4;
    h.sampleRate = kBaseRates[h.sampleRateIndex] / divisor;
    return h;
}

void setBitrateAndPadding(uint8_t* header, int bitrateIndex, bool padding) {
    header[2] = uint8_t((header[2] & kSamplingAndPrivate) | (bitrateIndex << 4) |
                        (padding ? kPaddingBit : 0));
}

int SideInfo::mainDataBits() const {
    int bits = 0;
    for (int g = 0; g < granules; ++g) {
        for (int c = 0; c < channels; ++c) bits += gr[g][c].part23Length;
    }
    return bits;
}

bool SideInfo::longBlocks(int g) const {
    for (int c = 0; c < channels; ++c) {
        if (gr[g][c].blockType != 0) return false;
    }
    return true;
}

std::optional<SideInfo> parseSideInfo(const FrameHeader& h, const uint8_t* frame, size_t n) {
    if (h.layer != 3) return std::nullopt;
    BitReader r(frame, n, size_t(h.headerSize()) * 8);
    SideInfo s;
    s.channels = h.channels();
    s.granules = h.mpeg1() ? 2 : 1;
    if (h.mpeg1()) {
        s.mainDataBegin = int(r.get(9));
        r.get(s.channels == 1 ? 5 : 3);  // private bits
        r.get(4 * s.channels);           // scale factor selection
    } else {
        s.mainDataBegin = int(r.get(8));
        r.get(s.channels == 1 ? 1 : 2);  // private bits
    }
    for (int g = 0; g < s.granules; ++g) {
        for (int c = 0; c < s.channels; ++c) {
            GranuleChannel& gc = s.gr[g][c];
            gc.part23Length = int(r.get(12));
            r.get(9);                  // big_values
            r.get(8);                  // global_gain
            r.get(h.mpeg1() ? 4 : 9);  // scalefac_compress
            if (r.get(1)) {            // window switching
                gc.blockType = int(r.get(2));
                gc.mixedBlock = r.get(1) != 0;
                r.get(10);  // two table selects
                r.get(9);   // three subblock gains
            } else {
                r.get(15);  // three table selects
                r.get(7);   // region0 and region1 counts
            }
            if (h.mpeg1()) r.get(1);  // preflag
            r.get(2);                 // scalefac_scale, count1table_select
        }
    }
    if (r.overrun()) return std::nullopt;
    return s;
}

void setMainDataBegin(const FrameHeader& h, uint8_t* frame, int value) {
    putBits(frame, size_t(h.headerSize()) * 8, h.mpeg1() ? 9 : 8, uint32_t(value));
}

void updateLayer3Crc(const FrameHeader& h, uint8_t* frame) {
    if (!h.crc || h.layer != 3) return;
    const std::span<const uint8_t> bytes(frame, size_t(h.headerSize() + h.sideInfoSize()));
    const auto shared = cutsplice::parseFrameHeader(bytes);
    if (!shared) return;
    const uint16_t crc = cutsplice::layer3FrameCrc(bytes, *shared);
    frame[4] = uint8_t(crc >> 8);
    frame[5] = uint8_t(crc & 0xFF);
}

}  // namespace splicora::gapless
