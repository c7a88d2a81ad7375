#include "info_tag.h"

#include <cstring>

namespace splicora::gapless {

namespace {

// Xing flags: which optional fields follow the flags word.
constexpr uint32_t kHasFrames = 0x1;
constexpr uint32_t kHasBytes = 0x2;
constexpr uint32_t kHasToc = 0x4;
constexpr uint32_t kHasQuality = 0x8;
constexpr int kLameTagSize = 36;

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
void putBe(uint8_t* p, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * (bytes - 1 - i)));
}

}  // namespace

std::optional<InfoTagLayout> findInfoTag(const uint8_t* frame, size_t n) {
    if (n < 4) return std::nullopt;
    const auto h = parseHeader(frame);
    if (!h || h->layer != 3) return std::nullopt;
    // The tag follows the side information; encoders put it there as if
    // the frame had no CRC even when its protection bit says it has.
    const auto tagAt = [&](size_t at) {
        return at + 8 <= n &&
               (std::memcmp(frame + at, "Xing", 4) == 0 || std::memcmp(frame + at, "Info", 4) == 0);
    };
    size_t at = size_t(4 + h->sideInfoSize());
    if (!tagAt(at)) at += 2;
    if (!tagAt(at)) return std::nullopt;
    const uint32_t flags = be32(frame + at + 4);
    at += 8;
    InfoTagLayout l;
    if (flags & kHasFrames) at += 4;
    if (flags & kHasBytes) {
        l.bytesField = int(at);
        at += 4;
    }
    if (flags & kHasToc) {
        l.toc = int(at);
        at += 100;
    }
    if (flags & kHasQuality) at += 4;
    // The encoder string of a LAME-style tag begins with "L" (LAME, Lavc, Lavf).
    if (at + kLameTagSize <= n && frame[at] == 'L') l.lameTag = int(at);
    return l;
}

uint16_t tagCrc16(const uint8_t* data, size_t n, uint16_t crc) {
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int b = 0; b < 8; ++b) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

void updateInfoTag(std::vector<uint8_t>& frame, const InfoTagLayout& l, uint16_t musicCrc,
                   int64_t growth, const std::vector<uint8_t>* toc) {
    if (growth != 0 && l.bytesField >= 0) {
        putBe(&frame[size_t(l.bytesField)], uint32_t(be32(&frame[size_t(l.bytesField)]) + growth),
              4);
    }
    if (toc && l.toc >= 0) std::memcpy(&frame[size_t(l.toc)], toc->data(), 100);
    if (l.lameTag < 0) return;
    if (growth != 0) {
        uint8_t* len = &frame[size_t(l.musicLength())];
        putBe(len, uint32_t(be32(len) + growth), 4);
    }
    putBe(&frame[size_t(l.musicCrc())], musicCrc, 2);
    putBe(&frame[size_t(l.tagCrc())], tagCrc16(frame.data(), size_t(l.tagCrc())), 2);
}

}  // namespace splicora::gapless
