/*
 * Computes an ID3v2 tag's total length from its ten-byte header or footer; both share one syncsafe
 * decoder over bytes 6 to 9.
 */
#include "id3v2.h"

namespace splicora::analysis {

namespace {

constexpr uint8_t kFooterFlag = 0x10;    // header byte 6: a 10-byte footer follows the tag
constexpr uint8_t kSyncsafeMask = 0x80;  // each size byte carries 7 bits; the top bit is 0
constexpr size_t kSizeAt = 6;            // the four size bytes

// The ten-byte minimum is what lets syncsafeSize read indexes 6 to 9 unchecked, so it must run
// first.
bool startsWith(std::span<const uint8_t> b, const char (&id)[4]) {
    return b.size() >= kId3v2HeaderLength && b[0] == id[0] && b[1] == id[1] && b[2] == id[2];
}

std::optional<int64_t> syncsafeSize(std::span<const uint8_t> b) {
    int64_t v = 0;
    for (size_t i = kSizeAt; i < kSizeAt + 4; ++i) {
        if (b[i] & kSyncsafeMask) return std::nullopt;
        // Seven bits per byte: size bytes 00 00 02 01 give (2 << 7) | 1 = 257.
        v = (v << 7) | b[i];
    }
    return v;
}

}  // namespace

std::optional<int64_t> id3v2Length(std::span<const uint8_t> bytes) {
    if (!startsWith(bytes, "ID3") || bytes[3] == 0xFF || bytes[4] == 0xFF) return std::nullopt;
    const std::optional<int64_t> size = syncsafeSize(bytes);
    if (!size) return std::nullopt;
    // With that 257 size, the total is 10 + 257 = 267, or 277 when the footer flag is set.
    const int64_t footer = (bytes[5] & kFooterFlag) ? int64_t{kId3v2HeaderLength} : 0;
    return int64_t{kId3v2HeaderLength} + *size + footer;
}

std::optional<int64_t> id3v2LengthFromFooter(std::span<const uint8_t> bytes) {
    if (!startsWith(bytes, "3DI")) return std::nullopt;
    const std::optional<int64_t> size = syncsafeSize(bytes);
    if (!size) return std::nullopt;
    // A footer implies both header and footer, so ten is counted twice.
    return 2 * int64_t{kId3v2HeaderLength} + *size;
}

}  // namespace splicora::analysis
