#include "editor_tags.h"

#include <cstring>
#include <string_view>

namespace splicora::stream {

namespace {

constexpr size_t kApeFooterLength = 32;  // "APETAGEX", version 4, size 4, items 4, flags 4, 8 zero
constexpr uint32_t kApeHasHeader = 0x80000000;  // footer flags: a 32-byte header precedes the items
constexpr int64_t kLyrics3v1MaxLength = 5100;   // text between "LYRICSBEGIN" and "LYRICSEND"

bool startsWith(std::span<const uint8_t> b, size_t at, std::string_view s) {
    return at + s.size() <= b.size() && std::memcmp(b.data() + at, s.data(), s.size()) == 0;
}

uint32_t readLe32(std::span<const uint8_t> b, size_t at) {
    return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) |
           (uint32_t{b[at + 3]} << 24);
}

}  // namespace

std::optional<TrailingTag> trailingTag(std::span<const uint8_t> tail, int64_t available) {
    if (tail.size() > kTrailingWindow) tail = tail.last(kTrailingWindow);
    const size_t n = tail.size();
    const auto fits = [&](int64_t length) { return length > 0 && length <= available; };

    if (n >= kId3v1Length && startsWith(tail, n - kId3v1Length, "TAG") && fits(kId3v1Length))
        return TrailingTag{TrailingKind::Id3v1, kId3v1Length};

    if (n >= kApeFooterLength && startsWith(tail, n - kApeFooterLength, "APETAGEX")) {
        const size_t f = n - kApeFooterLength;
        // The size counts the items and the footer, not the header.
        const int64_t length =
            int64_t{readLe32(tail, f + 12)} + ((readLe32(tail, f + 20) & kApeHasHeader) ? 32 : 0);
        if (length >= static_cast<int64_t>(kApeFooterLength) && fits(length))
            return TrailingTag{TrailingKind::Apev2, length};
    }

    // Lyrics3 v2: six decimal digits of size (which counts from "LYRICSBEGIN"),
    // then "LYRICS200".
    if (n >= 15 && startsWith(tail, n - 9, "LYRICS200")) {
        int64_t size = 0;
        bool digits = true;
        for (size_t i = n - 15; i < n - 9; ++i) {
            digits &= tail[i] >= '0' && tail[i] <= '9';
            size = size * 10 + (tail[i] - '0');
        }
        if (digits && fits(size + 15)) return TrailingTag{TrailingKind::Lyrics3, size + 15};
    }
    // Lyrics3 v1: "LYRICSBEGIN" at most 5100 bytes before "LYRICSEND".
    if (n >= 20 && startsWith(tail, n - 9, "LYRICSEND")) {
        const size_t lowest = n - 20 > kLyrics3v1MaxLength ? n - 20 - kLyrics3v1MaxLength : 0;
        for (size_t at = n - 20 + 1; at-- > lowest;) {
            if (startsWith(tail, at, "LYRICSBEGIN") && fits(static_cast<int64_t>(n - at)))
                return TrailingTag{TrailingKind::Lyrics3, static_cast<int64_t>(n - at)};
        }
    }

    // An ID3v2 tag at the end carries a footer of the header's shape.
    if (n >= kId3v2HeaderLength) {
        const auto length = analysis::id3v2LengthFromFooter(tail.last(kId3v2HeaderLength));
        if (length && fits(*length)) return TrailingTag{TrailingKind::Id3v2Footer, *length};
    }
    return std::nullopt;
}

}  // namespace splicora::stream
