// The CRC-32 of zip, PNG and zlib's crc32(): polynomial 0xEDB88320
// (reflected), start 0xFFFFFFFF, final complement. The cut record keeps it for
// the source's bytes in the cut's range.
#pragma once

#include <cstdint>
#include <span>

namespace splicora::cutsplice {

// Continues a CRC-32 over bytes; start with 0 (the CRC of nothing). Feeding a
// stream in pieces gives the same value as feeding it at once, so
// crc32(b, crc32(a)) is the CRC of a followed by b.
uint32_t crc32(std::span<const uint8_t> bytes, uint32_t crc = 0);

}  // namespace splicora::cutsplice
