/*
 * Reads the title, artist, album and track text from an ID3v2 tag's frames or from the fixed slots
 * of a 128-byte ID3v1 tag, returning them as UTF-8. id3v2Fields checks the 10-byte header and
 * clips the body to the declared size. It undoes whole-tag unsynchronisation for 2.2 and 2.3 and
 * skips any extended header. It then walks frame headers until it meets padding, a short remainder
 * or a frame running past the data. Each wanted frame body is unwrapped per its 2.4 flags and
 * decoded by textFrame through latin1, utf16 and appendUtf8, and the first non-empty text of each
 * field wins.
 */
#include "tag_fields.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "editor_tags.h"

namespace splicora::stream {

namespace {

// ID3v2 header byte 5, the tag's flags.
constexpr uint8_t kTagUnsynchronised = 0x80;  // every 0xFF 0x00 stands for 0xFF
constexpr uint8_t kTagExtendedHeader =
    0x40;  // 2.3/2.4: an extended header follows (2.2: compressed)
// Frame flags, second byte: 2.3 compression and encryption; 2.4 compression,
// encryption, unsynchronisation and data length indicator.
constexpr uint8_t kV23Compressed = 0x80, kV23Encrypted = 0x40;
constexpr uint8_t kV24Compressed = 0x08, kV24Encrypted = 0x04;
constexpr uint8_t kV24Unsynchronised = 0x02, kV24DataLength = 0x01;

// Text encodings, the first byte of a text frame.
constexpr uint8_t kLatin1 = 0, kUtf16Bom = 1, kUtf16Be = 2, kUtf8 = 3;

// Decodes a 28-bit syncsafe integer from the low seven bits of four bytes, most significant first,
// so 00 00 02 2C gives 2 × 128 + 44 = 300.
uint32_t syncsafe(const uint8_t* p) {
    return (uint32_t{p[0] & 0x7Fu} << 21) | (uint32_t{p[1] & 0x7Fu} << 14) |
           (uint32_t{p[2] & 0x7Fu} << 7) | uint32_t{p[3] & 0x7Fu};
}
uint32_t be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Drops the 0x00 after each 0xFF, so FF 00 E0 becomes FF E0. A trailing lone FF is kept, and in FF
// 00 00 only the first zero goes.
std::vector<uint8_t> removeUnsynchronisation(std::span<const uint8_t> in) {
    std::vector<uint8_t> out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        out.push_back(in[i]);
        if (in[i] == 0xFF && i + 1 < in.size() && in[i + 1] == 0x00) ++i;
    }
    return out;
}

// Encodes one code point as one to four UTF-8 bytes, for example U+00E9 as C3 A9. The shown
// callers pass Latin-1 bytes, BMP units or joined surrogate pairs.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Each byte becomes the code point of the same value, and the text stops at the first zero byte,
// so 41 00 42 yields "A".
std::string latin1(std::span<const uint8_t> b) {
    std::string out;
    for (const uint8_t c : b) {
        if (c == 0) break;
        appendUtf8(out, c);
    }
    return out;
}

// UTF-16 up to the first NUL; an unpaired surrogate becomes U+FFFD.
std::string utf16(std::span<const uint8_t> b, bool bigEndian) {
    std::string out;
    const auto unit = [&](size_t i) {
        return bigEndian ? uint32_t((b[i] << 8) | b[i + 1]) : uint32_t(b[i] | (b[i + 1] << 8));
    };
    // An odd last byte is ignored, since each unit needs two bytes.
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
        uint32_t u = unit(i);
        if (u == 0) break;
        // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < b.size()) {
            const uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A high surrogate without a low partner, or any stray low surrogate, becomes U+FFFD.
        if (u >= 0xD800 && u < 0xE000) u = 0xFFFD;
        appendUtf8(out, u);
    }
    return out;
}

// The first string of a text frame's body, as UTF-8, trailing blanks removed.
std::string textFrame(std::span<const uint8_t> body) {
    // An empty body has no encoding byte, so the result is empty.
    if (body.empty()) return {};
    const uint8_t encoding = body[0];
    std::span<const uint8_t> text = body.subspan(1);
    std::string out;
    switch (encoding) {
        case kLatin1:
            out = latin1(text);
            break;
        case kUtf16Bom: {
            // With no byte-order mark, or with FF FE, the text is read little-endian. Only FE FF
            // selects big-endian.
            bool bigEndian = false;
            if (text.size() >= 2 && text[0] == 0xFE && text[1] == 0xFF) bigEndian = true;
            // The mark is dropped so it is not decoded as a character.
            if (text.size() >= 2 &&
                ((text[0] == 0xFE && text[1] == 0xFF) || (text[0] == 0xFF && text[1] == 0xFE)))
                text = text.subspan(2);
            out = utf16(text, bigEndian);
            break;
        }
        case kUtf16Be:
            out = utf16(text, true);
            break;
        case kUtf8:
            // UTF-8 bytes are copied unchecked, then cut at the first NUL that ends the first
            // string.
            out.assign(reinterpret_cast<const char*>(text.data()), text.size());
            if (const size_t nul = out.find('\0'); nul != std::string::npos) out.resize(nul);
            break;
        default:
            // An unknown encoding byte gives an empty string, leaving the field open for a later
            // frame.
            return {};
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Where a frame's text goes: 2.2 uses three-letter names, 2.3 and 2.4 four.
std::string* fieldFor(TagFields& f, std::string_view id) {
    // Both id lengths are matched whatever the tag's version. Frames whose text is not kept get
    // nullptr.
    if (id == "TIT2" || id == "TT2") return &f.title;
    if (id == "TPE1" || id == "TP1") return &f.artist;
    if (id == "TALB" || id == "TAL") return &f.album;
    if (id == "TRCK" || id == "TRK") return &f.track;
    return nullptr;
}

}  // namespace

TagFields id3v2Fields(std::span<const uint8_t> tag) {
    TagFields fields;
    if (tag.size() < 10 || std::memcmp(tag.data(), "ID3", 3) != 0) return fields;
    const int version = tag[3];
    const uint8_t flags = tag[5];
    if (version < 2 || version > 4) return fields;
    // In 2.2 this bit marks a compressed tag, so nothing is decoded.
    if (version == 2 && (flags & kTagExtendedHeader)) return fields;  // 2.2: compressed tag
    // rest is clipped to the bytes actually given, so a tag read only in part is walked as far as
    // it goes.
    const size_t declared = size_t{10} + syncsafe(tag.data() + 6);
    std::span<const uint8_t> rest = tag.subspan(10, std::min(tag.size(), declared) - 10);
    std::vector<uint8_t> plain;
    // 2.4 marks unsynchronisation per frame instead, handled below. plain owns the bytes rest then
    // views, so it lives until return.
    if ((flags & kTagUnsynchronised) && version < 4) {
        plain = removeUnsynchronisation(rest);
        rest = plain;
    }
    if (version >= 3 && (flags & kTagExtendedHeader)) {
        if (rest.size() < 4) return fields;
        // 2.3 counts the size after its own four bytes, 2.4 (syncsafe) includes them.
        const size_t ext = version == 3 ? size_t{4} + be32(rest.data()) : syncsafe(rest.data());
        // An extended header larger than what remains makes the whole tag unusable.
        if (ext > rest.size()) return fields;
        rest = rest.subspan(ext);
    }
    // 2.2 frame headers are a 3-byte id and a 3-byte size. 2.3 and 2.4 use a 4-byte id, a 4-byte
    // size and two flag bytes, the second read as format.
    const size_t idLength = version == 2 ? 3 : 4;
    const size_t headerLength = version == 2 ? 6 : 10;
    // A zero byte where an id should start is padding, so the walk ends.
    while (rest.size() >= headerLength && rest[0] != 0) {
        const std::string_view id(reinterpret_cast<const char*>(rest.data()), idLength);
        size_t size = 0;
        uint8_t format = 0;
        if (version == 2) {
            size = (size_t{rest[3]} << 16) | (size_t{rest[4]} << 8) | rest[5];
        } else {
            // The same bytes 00 00 01 00 mean 256 in 2.3 but 128 as a 2.4 syncsafe size.
            size = version == 4 ? syncsafe(rest.data() + 4) : be32(rest.data() + 4);
            format = rest[9];
        }
        if (size > rest.size() - headerLength) break;  // cut off: the rest was not read
        std::span<const uint8_t> body = rest.subspan(headerLength, size);
        // rest advances before the skips below, so each continue moves on to the next frame.
        rest = rest.subspan(headerLength + size);
        std::string* field = fieldFor(fields, id);
        if (!field) continue;
        if (version == 3 && (format & (kV23Compressed | kV23Encrypted))) continue;
        if (version == 4 && (format & (kV24Compressed | kV24Encrypted))) continue;
        std::vector<uint8_t> frame;
        // frame keeps the decoded bytes alive while body views them.
        if (version == 4 && (format & kV24Unsynchronised)) {
            frame = removeUnsynchronisation(body);
            body = frame;
        }
        // The data length indicator is a 4-byte prefix before the text. A shorter body is emptied.
        if (version == 4 && (format & kV24DataLength))
            body = body.subspan(std::min<size_t>(4, body.size()));
        // An empty result leaves the field free for a later frame with the same id.
        if (field->empty()) *field = textFrame(body);
    }
    return fields;
}

TagFields id3v1Fields(std::span<const uint8_t> tag) {
    TagFields fields;
    // Anything shorter than kId3v1Length or not starting with "TAG" gives empty fields.
    if (tag.size() < static_cast<size_t>(kId3v1Length) || std::memcmp(tag.data(), "TAG", 3) != 0)
        return fields;
    // "TAG", title 30, artist 30, album 30, year 4, comment 30 (1.1: 28, a
    // zero byte and the track), genre 1.
    const auto text = [&](size_t at, size_t n) {
        // Slots are padded with zeros or blanks: text stops at the first zero, and trailing blanks
        // are cut.
        std::string s = latin1(tag.subspan(at, n));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    fields.title = text(3, 30);
    fields.artist = text(33, 30);
    fields.album = text(63, 30);
    // 1.1 stores the track at byte 126 only when comment byte 125 is zero. For example, 00 07
    // gives "7", and a zero track is treated as none.
    if (tag[125] == 0 && tag[126] != 0) fields.track = std::to_string(tag[126]);
    return fields;
}

}  // namespace splicora::stream
