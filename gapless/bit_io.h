// Reading and writing big-endian bit fields in a byte buffer, as MPEG audio
// side information packs them (most significant bit first).
#pragma once

#include <cstddef>
#include <cstdint>

namespace splicora::gapless {

class BitReader {
  public:
    BitReader(const uint8_t* data, size_t bytes, size_t bitPos = 0)
        : m_data(data), m_bits(bytes * 8), m_pos(bitPos) {}
    // The next n bits (n <= 32); bits past the end read as 0 and set overrun().
    uint32_t get(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++m_pos) {
            uint32_t bit = 0;
            if (m_pos < m_bits) {
                bit = (m_data[m_pos >> 3] >> (7 - (m_pos & 7))) & 1u;
            } else {
                m_overrun = true;
            }
            v = (v << 1) | bit;
        }
        return v;
    }
    size_t position() const { return m_pos; }
    bool overrun() const { return m_overrun; }

  private:
    const uint8_t* m_data;
    size_t m_bits;
    size_t m_pos;
    bool m_overrun = false;
};

// Writes the n low bits of value at bit position bitPos, most significant first.
inline void putBits(uint8_t* data, size_t bitPos, int n, uint32_t value) {
    for (int i = 0; i < n; ++i) {
        const size_t p = bitPos + size_t(i);
        const uint8_t mask = uint8_t(1u << (7 - (p & 7)));
        if ((value >> (n - 1 - i)) & 1u) {
            data[p >> 3] |= mask;
        } else {
            data[p >> 3] &= uint8_t(~mask);
        }
    }
}

}  // namespace splicora::gapless
