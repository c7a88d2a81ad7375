/*
 * Reads and patches Layer II and III frame bits in place. parseHeader adds the raw bytes and the
 * bitrate and mode indices to the shared header parser's result, while sizeWith and
 * setBitrateAndPadding try out and set another bitrate. parseSideInfo keeps only main_data_begin,
 * part2_3_length and the block types. After setMainDataBegin, updateLayer3Crc has to run for a
 * protected frame, since its CRC covers the side information.
 */
#include "frame_bits.h"

#include "bit_io.h"

namespace splicora::gapless {

namespace {

constexpr uint8_t kPaddingBit = 0x02;          // byte 3
// Binary 00001101 keeps the two sampling-index bits and the private bit, clearing the bitrate
// nibble and the padding bit so both can be set anew.
constexpr uint8_t kSamplingAndPrivate = 0x0D;  // byte 3: sampling index and private bit

}  // namespace

// Works on a copy of the bytes, so this header is unchanged; a combination the shared parser
// rejects gives 0.
int FrameHeader::sizeWith(int index, bool pad) const {
    analysis::HeaderBytes b = bytes;
    setBitrateAndPadding(b.data(), index, pad);
    const auto h = stream::parseFrameHeader(b);
    return h ? h->length : 0;
}

std::optional<FrameHeader> parseHeader(const uint8_t* p) {
    const analysis::HeaderBytes bytes{p[0], p[1], p[2], p[3]};
    const auto shared = stream::parseFrameHeader(bytes);
    if (!shared || shared->layer == 1) return std::nullopt;
    const analysis::HeaderFields fields = analysis::decodeHeader(bytes);
    return FrameHeader{*shared, bytes, fields.bitrateIndex, fields.channelModeIndex};
}

void setBitrateAndPadding(uint8_t* header, int bitrateIndex, bool padding) {
    // For example, 0x94 (bitrate 9, sampling 1, no padding) with index 11 and padding becomes 0x04
    // | 0xB0 | 0x02 = 0xB6.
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
    // Discarded fields are still read because the side information is packed: every width must be
    // consumed for the next granule's part2_3_length to land on its bits.
    for (int g = 0; g < s.granules; ++g) {
        for (int c = 0; c < s.channels; ++c) {
            GranuleChannel& gc = s.gr[g][c];
            gc.part23Length = int(r.get(12));
            r.get(9);                  // big_values
            r.get(8);                  // global_gain
            r.get(h.mpeg1() ? 4 : 9);  // scalefac_compress
            // Both branches consume 22 bits after the flag: 2+1+10+9 here, 15+7 below.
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
    // Writes the 9 or 8 bits just after the header and CRC; a protected frame's CRC stays stale
    // until updateLayer3Crc runs.
    putBits(frame, size_t(h.headerSize()) * 8, h.mpeg1() ? 9 : 8, uint32_t(value));
}

void updateLayer3Crc(const FrameHeader& h, uint8_t* frame) {
    if (!h.hasCrc || h.layer != 3) return;
    const uint16_t crc = cutsplice::layer3FrameCrc(
        std::span<const uint8_t>(frame, size_t(h.headerSize() + h.sideInfoSize())), h);
    frame[4] = uint8_t(crc >> 8);
    frame[5] = uint8_t(crc & 0xFF);
}

}  // namespace splicora::gapless
