#include "crc32.h"

#include <array>

namespace splicora::cutsplice {

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320;  // x^32 + x^26 + ... + 1, bits reversed

// Slicing by eight: table[0] is the byte-wise table; table[k][b] is the CRC
// of byte b followed by k zero bytes, so eight bytes are folded in with eight
// look-ups and no dependency between them.
using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables makeTables() {
    Tables t{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t c = b;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
        t[0][b] = c;
    }
    for (size_t k = 1; k < t.size(); ++k) {
        for (uint32_t b = 0; b < 256; ++b) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
    }
    return t;
}

constexpr Tables kTables = makeTables();

// Eight bytes as a little-endian 64-bit number, whatever the machine's order.
// Written out byte by byte, compilers make it one load on little-endian machines.
uint64_t loadLittle64(const uint8_t* p) {
    return uint64_t{p[0]} | uint64_t{p[1]} << 8 | uint64_t{p[2]} << 16 | uint64_t{p[3]} << 24 |
           uint64_t{p[4]} << 32 | uint64_t{p[5]} << 40 | uint64_t{p[6]} << 48 |
           uint64_t{p[7]} << 56;
}

// The register c (the complemented CRC) after the eight bytes at p.
uint32_t fold8(uint32_t c, const uint8_t* p) {
    const uint64_t v = loadLittle64(p) ^ c;
    return kTables[7][v & 0xFF] ^ kTables[6][(v >> 8) & 0xFF] ^ kTables[5][(v >> 16) & 0xFF] ^
           kTables[4][(v >> 24) & 0xFF] ^ kTables[3][(v >> 32) & 0xFF] ^
           kTables[2][(v >> 40) & 0xFF] ^ kTables[1][(v >> 48) & 0xFF] ^ kTables[0][v >> 56];
}

// The register c after the n bytes at p, eight at a time, then one at a time.
uint32_t foldSerial(uint32_t c, const uint8_t* p, size_t n) {
    for (; n >= 8; p += 8, n -= 8) c = fold8(c, p);
    for (; n > 0; ++p, --n) c = (c >> 8) ^ kTables[0][(c ^ *p) & 0xFF];
    return c;
}

// a * b modulo the polynomial, both reflected (bit 31 is x^0).
uint32_t multModP(uint32_t a, uint32_t b) {
    uint32_t product = 0;
    for (uint32_t m = 1u << 31; m != 0; m >>= 1) {
        if (a & m) product ^= b;
        b = (b & 1) ? (b >> 1) ^ kPolynomial : b >> 1;
    }
    return product;
}

// x^(8 n) modulo the polynomial: what n bytes of zeros multiply a CRC by.
uint32_t shiftForBytes(uint64_t n) {
    uint32_t result = 1u << 31;  // x^0
    uint32_t square = 1u << 23;  // x^8, then x^16, x^32, ...
    for (; n != 0; n >>= 1) {
        if (n & 1) result = multModP(square, result);
        square = multModP(square, square);
    }
    return result;
}

// The CRC of A followed by B, from the CRCs of A and B and B's length.
uint32_t combine(uint32_t crcA, uint32_t crcB, uint64_t lengthB) {
    return multModP(shiftForBytes(lengthB), crcA) ^ crcB;
}

// Below this a span is folded in one stream; above it in four interleaved
// streams over its four quarters, whose CRCs are then combined: the four
// chains of look-ups do not wait for each other.
constexpr size_t kInterleaveFrom = 4096;

}  // namespace

uint32_t crc32(std::span<const uint8_t> bytes, uint32_t crc) {
    const uint8_t* p = bytes.data();
    const size_t n = bytes.size();
    if (n < kInterleaveFrom) return ~foldSerial(~crc, p, n);
    const size_t quarter = n / 4 / 8 * 8;
    uint32_t c0 = ~crc, c1 = ~0u, c2 = ~0u, c3 = ~0u;
    for (size_t i = 0; i < quarter; i += 8) {
        c0 = fold8(c0, p + i);
        c1 = fold8(c1, p + quarter + i);
        c2 = fold8(c2, p + 2 * quarter + i);
        c3 = fold8(c3, p + 3 * quarter + i);
    }
    c3 = foldSerial(c3, p + 4 * quarter, n - 4 * quarter);
    uint32_t result = combine(~c0, ~c1, quarter);
    result = combine(result, ~c2, quarter);
    return combine(result, ~c3, n - 3 * quarter);
}

}  // namespace splicora::cutsplice
