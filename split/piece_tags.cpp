/*
 * Builds the ID3 tags of a split piece from the source's tags. pieceId3v2 copies the source v2
 * tag, or an empty one, replaces its track, title and performer text frames through setTextFrame
 * and writes it out. pieceId3v1 overwrites the fixed fields of a copy of the 128-byte v1 tag. Both
 * read their UTF-8 text through codePoints, so malformed bytes pass through as single code points
 * rather than failing. setTextFrame picks the text encoding from the tag's major version and the
 * range of the text.
 */
#include "piece_tags.h"

#include <algorithm>

namespace splicora::split {

namespace {

constexpr uint8_t kLatin1 = 0, kUtf16Bom = 1, kUtf8 = 3;  // text encodings
// Byte offsets in the 128-byte v1 tag: the title and artist fields take 30 bytes each, and the
// track byte at 126 follows a zero byte at 125.
constexpr size_t kV1Title = 3, kV1Artist = 33, kV1Field = 30, kV1Zero = 125, kV1Track = 126;


// Code points of UTF-8 text; a byte that is not part of well-formed UTF-8
// stands for itself.
std::vector<uint32_t> codePoints(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = uint8_t(s[i]);
        // The lead byte sets the length: 110xxxxx gives 2, 1110xxxx gives 3, 11110xxx gives 4; a
        // stray continuation byte or 0xF8 and up gives 0.
        const int n = c < 0x80         ? 1
                      : (c >> 5) == 6  ? 2
                      : (c >> 4) == 14 ? 3
                      : (c >> 3) == 30 ? 4
                                       : 0;
        bool ok = n > 0 && i + size_t(n) <= s.size();
        uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        for (int k = 1; ok && k < n; ++k) {
            const auto d = uint8_t(s[i + size_t(k)]);
            ok = (d & 0xC0) == 0x80;
            cp = (cp << 6) | (d & 0x3F);
        }
        // On a failure only the lead byte is emitted and decoding resumes at the next byte:
        // "\xC3(" gives 0xC3 and then '('.
        if (!ok || cp > 0x10FFFF) {
            out.push_back(c);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(n);
    }
    return out;
}

}  // namespace

void setTextFrame(Id3Tag& tag, const std::string& id, const std::string& text) {
    Id3Frame f;
    f.id = id;
    const std::vector<uint32_t> cps = codePoints(text);
    // Version 4 gets UTF-8; older versions get Latin-1 when every code point is below 0x100, and
    // UTF-16 otherwise.
    if (tag.major == 4) {
        f.data.push_back(kUtf8);
        for (uint32_t cp : cps) {
            if (cp < 0x80) {
                f.data.push_back(uint8_t(cp));
            } else if (cp < 0x800) {
                f.data.insert(f.data.end(),
                              {uint8_t(0xC0 | (cp >> 6)), uint8_t(0x80 | (cp & 0x3F))});
            } else if (cp < 0x10000) {
                f.data.insert(f.data.end(),
                              {uint8_t(0xE0 | (cp >> 12)), uint8_t(0x80 | ((cp >> 6) & 0x3F)),
                               uint8_t(0x80 | (cp & 0x3F))});
            } else {
                f.data.insert(f.data.end(),
                              {uint8_t(0xF0 | (cp >> 18)), uint8_t(0x80 | ((cp >> 12) & 0x3F)),
                               uint8_t(0x80 | ((cp >> 6) & 0x3F)), uint8_t(0x80 | (cp & 0x3F))});
            }
        }
    } else if (std::all_of(cps.begin(), cps.end(), [](uint32_t c) { return c < 0x100; })) {
        f.data.push_back(kLatin1);
        for (uint32_t cp : cps) f.data.push_back(uint8_t(cp));
    } else {
        // UTF-16 with a little-endian byte-order mark, surrogate pairs past U+FFFF.
        f.data.insert(f.data.end(), {kUtf16Bom, 0xFF, 0xFE});
        const auto unit = [&](uint32_t u) {
            f.data.push_back(uint8_t(u));
            f.data.push_back(uint8_t(u >> 8));
        };
        for (uint32_t cp : cps) {
            if (cp < 0x10000) {
                unit(cp);
            } else {
                // U+1F600 leaves 0xF600 after the subtraction, so the high unit is 0xD83D and the
                // low unit is 0xDE00.
                unit(0xD800 | ((cp - 0x10000) >> 10));
                unit(0xDC00 | ((cp - 0x10000) & 0x3FF));
            }
        }
    }
    const auto it = std::find_if(tag.frames.begin(), tag.frames.end(),
                                 [&](const Id3Frame& g) { return g.id == id; });
    // An existing frame is replaced in place, so the frame order of the source tag is kept.
    if (it == tag.frames.end()) {
        tag.frames.push_back(std::move(f));
        return;
    }
    *it = std::move(f);
    // Only one frame of each text id is allowed.
    tag.frames.erase(
        std::remove_if(it + 1, tag.frames.end(), [&](const Id3Frame& g) { return g.id == id; }),
        tag.frames.end());
}

std::vector<uint8_t> pieceId3v2(const std::optional<Id3Tag>& source, const PieceText& text) {
    Id3Tag tag = source.value_or(Id3Tag{});
    // Track 3 of 12 gives "3/12".
    setTextFrame(tag, "TRCK", std::to_string(text.track) + "/" + std::to_string(text.tracks));
    if (text.title) setTextFrame(tag, "TIT2", *text.title);
    if (text.performer) setTextFrame(tag, "TPE1", *text.performer);
    return writeId3v2(tag);
}

std::array<uint8_t, 128> pieceId3v1(const std::array<uint8_t, 128>& source, const PieceText& text) {
    std::array<uint8_t, 128> v1 = source;
    const auto put = [&](size_t at, const std::string& s) {
        // The field is zeroed first, so shorter text ends up zero-padded.
        std::fill(v1.begin() + long(at), v1.begin() + long(at + kV1Field), 0);
        size_t k = 0;
        for (uint32_t cp : codePoints(s)) {
            if (k == kV1Field) break;
            // Text is cut at 30 bytes; a code point beyond Latin-1 becomes '?'.
            v1[at + k++] = cp < 0x100 ? uint8_t(cp) : uint8_t('?');
        }
    };
    if (text.title) put(kV1Title, *text.title);
    if (text.performer) put(kV1Artist, *text.performer);
    // A zero at 125 followed by a track byte marks the track number; the track is clamped to
    // 0..255 to fit the byte.
    v1[kV1Zero] = 0;
    v1[kV1Track] = uint8_t(std::clamp(text.track, 0, 255));
    return v1;
}

}  // namespace splicora::split
