// The encoder's Xing/Info frame and its LAME tag, as far as a re-encode of
// some frames touches them: the CRC-16 of the music, the CRC-16 of the tag
// itself, and, when the file grew, the byte count, the seek table and the
// music length.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "mpeg_frame.h"

namespace splicora::gapless {

// Offsets of the fields inside the Info frame (from its first byte).
struct InfoTagLayout {
    int bytesField = -1;  // Xing byte count, when present
    int toc = -1;         // 100-entry seek table, when present
    int lameTag = -1;     // start of the LAME tag ("LAME", "Lavc", ...), when present
    int musicLength() const { return lameTag + 28; }
    int musicCrc() const { return lameTag + 32; }
    int tagCrc() const { return lameTag + 34; }
};

std::optional<InfoTagLayout> findInfoTag(const uint8_t* frame, size_t n);

// CRC-16 as the LAME tag uses it (polynomial 0xA001 reflected, start 0).
uint16_t tagCrc16(const uint8_t* data, size_t n, uint16_t crc = 0);

// Writes the music CRC and then the tag CRC into the Info frame. When the
// music grew by growth bytes, also the byte count and the music length; toc,
// when given, replaces the seek table.
void updateInfoTag(std::vector<uint8_t>& frame, const InfoTagLayout& layout, uint16_t musicCrc,
                   int64_t growth, const std::vector<uint8_t>* toc);

}  // namespace splicora::gapless
