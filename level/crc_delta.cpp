/*
 * Carries out the linear-map method. A map is 16 columns, and applying it xors together the
 * columns of the state's set bits. zeroRunMaps squares the one-byte map into maps for runs of 2^k
 * zero bytes, and crcOverZeros applies the ones that match count's set bits. CrcDelta::change
 * moves its state over the zeros up to each change, then feeds in the xor of the old and new
 * bytes. apply runs the state over the zeros left to the end.
 */
#include "crc_delta.h"

#include <algorithm>
#include <array>

#include "crc16.h"

namespace splicora::level {

namespace {

// A linear map on 16-bit CRC states: column i is the image of bit i.
using Map = std::array<uint16_t, 16>;

uint16_t applyMap(const Map& m, uint16_t v) {
    uint16_t r = 0;
    for (int i = 0; v != 0; ++i, v >>= 1)
        if (v & 1) r ^= m[static_cast<size_t>(i)];
    return r;
}

// Column i of the result is outer applied to inner's column i, so inner acts first.
Map compose(const Map& outer, const Map& inner) {
    Map r{};
    for (size_t i = 0; i < 16; ++i) r[i] = applyMap(outer, inner[i]);
    return r;
}

// The map of one zero byte: eight shifts of the reflected register.
Map zeroByteMap() {
    Map m{};
    for (size_t i = 0; i < 16; ++i) {
        const uint8_t zero = 0;
        // The state holding only bit i, run through one zero byte, is column i.
        m[i] = stream::crc16Reflected(std::span<const uint8_t>(&zero, 1),
                                      static_cast<uint16_t>(1u << i));
    }
    return m;
}

// maps[k]: the map of 2^k zero bytes.
const std::array<Map, 63>& zeroRunMaps() {
    // Built once, on first use. 63 squarings cover any positive int64_t count.
    static const std::array<Map, 63> maps = [] {
        std::array<Map, 63> m{};
        m[0] = zeroByteMap();
        for (size_t k = 1; k < m.size(); ++k) m[k] = compose(m[k - 1], m[k - 1]);
        return m;
    }();
    return maps;
}

}  // namespace

uint16_t crcOverZeros(uint16_t crc, int64_t count) {
    const auto& maps = zeroRunMaps();
    // Count 5 (binary 101) applies maps[0], then maps[2]. A zero state stays zero under any linear
    // map, so the loop stops early.
    for (size_t k = 0; count > 0 && crc != 0; ++k, count >>= 1)
        if (count & 1) crc = applyMap(maps[k], crc);
    return crc;
}

void CrcDelta::change(int64_t pos, std::span<const uint8_t> before,
                      std::span<const uint8_t> after) {
    // Only the part of the change inside [m_at, m_end) is taken in; bytes before m_at are already
    // covered.
    const int64_t from = std::max(pos, m_at);
    const int64_t to = std::min(pos + static_cast<int64_t>(before.size()), m_end);
    if (from >= to) return;
    std::array<uint8_t, 64> d{};
    // Moves the state over the unchanged bytes since the last change.
    m_crc = crcOverZeros(m_crc, from - m_at);
    for (int64_t at = from; at < to;) {
        const auto n = static_cast<size_t>(std::min<int64_t>(to - at, d.size()));
        for (size_t i = 0; i < n; ++i) {
            const auto k = static_cast<size_t>(at - pos) + i;
            d[i] = static_cast<uint8_t>(before[k] ^ after[k]);
        }
        m_crc = stream::crc16Reflected(std::span<const uint8_t>(d.data(), n), m_crc);
        at += static_cast<int64_t>(n);
    }
    m_at = to;
}

uint16_t CrcDelta::apply(uint16_t oldCrc) const {
    // The rest of the stretch, up to m_end, counts as unchanged zeros.
    return static_cast<uint16_t>(oldCrc ^ crcOverZeros(m_crc, m_end - m_at));
}

}  // namespace splicora::level
