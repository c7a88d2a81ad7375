#include "crc16.h"

#include "crc16_fold.h"

#include <array>

namespace splicora::stream {

namespace {

constexpr uint16_t kReflectedPolynomial = 0xA001;  // 0x8005 with its bits reversed
constexpr uint16_t kFramePolynomial = 0x8005;      // x^16 + x^15 + x^2 + 1

// Sixteen tables: table[k][b] is the CRC of byte b followed by k zero bytes,
// so sixteen bytes are folded in per step (the music checksum runs over whole
// files).
constexpr int kSlices = 16;
using SlicedTable = std::array<std::array<uint16_t, 256>, kSlices>;

constexpr SlicedTable makeReflectedTables() {
    SlicedTable t{};
    for (int b = 0; b < 256; ++b) {
        uint16_t c = static_cast<uint16_t>(b);
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ kReflectedPolynomial)
                        : static_cast<uint16_t>(c >> 1);
        t[0][b] = c;
    }
    for (int k = 1; k < kSlices; ++k)
        for (int b = 0; b < 256; ++b)
            t[k][b] = static_cast<uint16_t>((t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF]);
    return t;
}

constexpr std::array<uint16_t, 256> makeFrameTable() {
    std::array<uint16_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
        uint16_t c = static_cast<uint16_t>(b << 8);
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 0x8000) ? static_cast<uint16_t>((c << 1) ^ kFramePolynomial)
                             : static_cast<uint16_t>(c << 1);
        t[b] = c;
    }
    return t;
}

constexpr SlicedTable kReflected = makeReflectedTables();
constexpr std::array<uint16_t, 256> kFrame = makeFrameTable();

}  // namespace

namespace detail {

uint16_t crc16ReflectedByTables(std::span<const uint8_t> bytes, uint16_t crc) {
    const uint8_t* p = bytes.data();
    size_t n = bytes.size();
    for (; n >= kSlices; n -= kSlices, p += kSlices) {
        // The CRC's two bytes mix into the first two data bytes. The sixteen
        // lookups are written out: as a loop the compiler kept them in turn
        // and the whole ran at half the speed.
        const uint8_t b0 = static_cast<uint8_t>(p[0] ^ (crc & 0xFF));
        const uint8_t b1 = static_cast<uint8_t>(p[1] ^ (crc >> 8));
        crc = static_cast<uint16_t>(
            kReflected[15][b0] ^ kReflected[14][b1] ^ kReflected[13][p[2]] ^ kReflected[12][p[3]] ^
            kReflected[11][p[4]] ^ kReflected[10][p[5]] ^ kReflected[9][p[6]] ^
            kReflected[8][p[7]] ^ kReflected[7][p[8]] ^ kReflected[6][p[9]] ^ kReflected[5][p[10]] ^
            kReflected[4][p[11]] ^ kReflected[3][p[12]] ^ kReflected[2][p[13]] ^
            kReflected[1][p[14]] ^ kReflected[0][p[15]]);
    }
    for (; n > 0; --n, ++p)
        crc = static_cast<uint16_t>((crc >> 8) ^ kReflected[0][(crc ^ *p) & 0xFF]);
    return crc;
}

}  // namespace detail

uint16_t crc16Reflected(std::span<const uint8_t> bytes, uint16_t crc) {
    // Below a few hundred bytes the tables are as quick.
    constexpr size_t kFoldFrom = 256;
    if (bytes.size() >= kFoldFrom && detail::canFold())
        return detail::crc16ReflectedFolded(bytes, crc);
    return detail::crc16ReflectedByTables(bytes, crc);
}

uint16_t crc16Frame(std::span<const uint8_t> bytes, uint16_t crc) {
    for (uint8_t b : bytes)
        crc = static_cast<uint16_t>((crc << 8) ^ kFrame[((crc >> 8) ^ b) & 0xFF]);
    return crc;
}

}  // namespace splicora::stream
