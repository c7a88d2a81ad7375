// Keeping a reflected CRC-16 (0xA001, start 0, as the encoder tag's music
// CRC) right when a few bytes of a long stretch change, without reading the
// stretch again. That CRC is linear: the CRC of the changed stretch is the old
// CRC xor the CRC of the stretch of differences (zero wherever nothing
// changed), and a run of zero bytes moves a CRC by a fixed linear map that
// squaring takes over any length in a few steps.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace splicora::level {

// The reflected CRC-16 state crc continued over count zero bytes.
uint16_t crcOverZeros(uint16_t crc, int64_t count);

// Builds the CRC of the differences of one stretch, in order of position.
class CrcDelta {
  public:
    // The stretch covers 1-based positions [begin, end).
    CrcDelta(int64_t begin, int64_t end) : m_at(begin), m_end(end) {}
    // The bytes from pos on changed from before to after (same length). The
    // part outside the stretch is left out; calls come in rising pos.
    void change(int64_t pos, std::span<const uint8_t> before, std::span<const uint8_t> after);
    // The stretch ends at end when that is sooner; every change so far lies before it.
    void endBy(int64_t end) { m_end = std::min(m_end, end); }
    // The old CRC of the stretch turned into the CRC of the changed stretch.
    uint16_t apply(uint16_t oldCrc) const;

  private:
    int64_t m_at;  // position up to which the differences are taken in
    int64_t m_end;
    uint16_t m_crc = 0;
};

}  // namespace splicora::level
