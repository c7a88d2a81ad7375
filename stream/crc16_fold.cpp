// The reflected CRC-16 folded 64 bytes at a time with the processor's
// carry-less multiply (x86-64 PCLMULQDQ), for the music checksum over whole
// files.
//
// The bytes are a polynomial over GF(2), the first byte's lowest bit its
// highest term; the CRC is that polynomial times x^16, modulo
// P = x^16 + x^15 + x^2 + 1. Sixteen bytes loaded little-endian hold such a
// polynomial bit-reversed: bit i is the term x^(127 - i). A 128-bit value R
// followed by 128 more bits C is R x^128 + C, and with R = H x^64 + L (H the
// low 64 bits, L the high), R x^128 = H x^192 + L x^128, congruent modulo P
// to H (x^192 mod P) + L (x^128 mod P): two carry-less products of 64 by 16
// bits, which fit in 128 bits again. A carry-less product of two bit-reversed
// 64-bit values is bit-reversed in 128 bits but one term short (its top bit
// is x^126), so the constants are taken one power lower. Four such values run
// side by side, each folded past the other three (x^512), and are folded into
// one at the end; its sixteen bytes then have the same CRC as all the bytes
// so far, which the tables finish together with the last few bytes.
#include "crc16_fold.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace splicora::stream::detail {

#if defined(__x86_64__)

namespace {

// x^n mod P, bit-reversed into 64 bits (the term x^k at bit 63 - k).
constexpr uint64_t reversedPowerModP(int n) {
    uint32_t r = 1;  // x^0; bit k is the term x^k
    for (int i = 0; i < n; ++i) {
        r <<= 1;
        if (r & 0x10000) r ^= 0x18005;  // P
    }
    uint64_t out = 0;
    for (int k = 0; k < 16; ++k)
        if (r >> k & 1) out |= uint64_t{1} << (63 - k);
    return out;
}

// Folding a 128-bit value past 128 and past 512 more bits: the constant for
// its low half (x^192 or x^576) and for its high half (x^128 or x^512), each
// one power lower for the product's missing term.
constexpr uint64_t kPast128Low = reversedPowerModP(128 + 64 - 1);
constexpr uint64_t kPast128High = reversedPowerModP(128 - 1);
constexpr uint64_t kPast512Low = reversedPowerModP(512 + 64 - 1);
constexpr uint64_t kPast512High = reversedPowerModP(512 - 1);

__attribute__((target("pclmul,sse2"))) inline __m128i fold(__m128i r, __m128i k) {
    return _mm_xor_si128(_mm_clmulepi64_si128(r, k, 0x00), _mm_clmulepi64_si128(r, k, 0x11));
}

__attribute__((target("pclmul,sse2"))) inline __m128i load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

__attribute__((target("pclmul,sse2"))) uint16_t foldedCrc(const uint8_t* p, size_t n,
                                                          uint16_t crc) {
    const __m128i past128 = _mm_set_epi64x(static_cast<long long>(kPast128High),
                                           static_cast<long long>(kPast128Low));
    const __m128i past512 = _mm_set_epi64x(static_cast<long long>(kPast512High),
                                           static_cast<long long>(kPast512Low));
    // The CRC so far goes into the first two bytes, as the tables take it.
    __m128i a = _mm_xor_si128(load(p), _mm_cvtsi32_si128(crc));
    __m128i b = load(p + 16), c = load(p + 32), d = load(p + 48);
    size_t at = 64;
    for (; n - at >= 64; at += 64) {
        a = _mm_xor_si128(fold(a, past512), load(p + at));
        b = _mm_xor_si128(fold(b, past512), load(p + at + 16));
        c = _mm_xor_si128(fold(c, past512), load(p + at + 32));
        d = _mm_xor_si128(fold(d, past512), load(p + at + 48));
    }
    __m128i r = _mm_xor_si128(fold(a, past128), b);
    r = _mm_xor_si128(fold(r, past128), c);
    r = _mm_xor_si128(fold(r, past128), d);
    for (; n - at >= 16; at += 16) r = _mm_xor_si128(fold(r, past128), load(p + at));
    alignas(16) uint8_t folded[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(folded), r);
    const uint16_t sofar = crc16ReflectedByTables(folded, 0);
    return crc16ReflectedByTables(std::span(p + at, n - at), sofar);
}

}  // namespace

bool canFold() {
    static const bool yes = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    return yes;
}

uint16_t crc16ReflectedFolded(std::span<const uint8_t> bytes, uint16_t crc) {
    return foldedCrc(bytes.data(), bytes.size(), crc);
}

#else

bool canFold() { return false; }

uint16_t crc16ReflectedFolded(std::span<const uint8_t> bytes, uint16_t crc) {
    return crc16ReflectedByTables(bytes, crc);
}

#endif

}  // namespace splicora::stream::detail
