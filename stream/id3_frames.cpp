/*
 * Turns an ID3v2.3 or 2.4 tag into a list of raw frames and back. readId3v2 checks the header,
 * bounds the body, undoes v2.3 unsynchronisation, skips an extended header and cuts frames until
 * padding or the end. writeId3v2 lays the frames out again behind a header whose revision and
 * flags bytes are zero. Frame sizes are syncsafe in 2.4 and plain big-endian in 2.3.
 */
#include "id3_frames.h"

#include <algorithm>

namespace splicora::stream {

namespace {

constexpr int kHeader = 10;
constexpr uint8_t kUnsyncFlag = 0x80;                     // tag flags: unsynchronisation
constexpr uint8_t kExtendedFlag = 0x40;                   // tag flags: extended header

// Takes seven bits from each byte, most significant first: 00 00 02 01 gives 2*128+1 = 257.
uint32_t syncsafe(const uint8_t* b) {
    return (uint32_t(b[0] & 0x7F) << 21) | (uint32_t(b[1] & 0x7F) << 14) |
           (uint32_t(b[2] & 0x7F) << 7) | uint32_t(b[3] & 0x7F);
}
uint32_t be32(const uint8_t* b) {
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}
// With safe, shift/8*7 turns the shifts 24, 16, 8, 0 into 21, 14, 7, 0 and keeps seven bits of
// each, the inverse of syncsafe; otherwise it writes plain big-endian bytes.
void putSize(std::vector<uint8_t>& out, uint32_t n, bool safe) {
    for (int shift : {24, 16, 8, 0})
        out.push_back(safe ? uint8_t((n >> (shift / 8 * 7)) & 0x7F) : uint8_t(n >> shift));
}

}  // namespace

std::optional<Id3Tag> readId3v2(std::span<const uint8_t> tag) {
    if (tag.size() < kHeader || tag[0] != 'I' || tag[1] != 'D' || tag[2] != '3')
        return std::nullopt;
    Id3Tag out;
    out.major = tag[3];
    if (out.major != 3 && out.major != 4) return std::nullopt;
    const uint8_t flags = tag[5];
    // The size is capped at the bytes actually given, so the body copy never reads past the span.
    const size_t size = std::min<size_t>(syncsafe(&tag[6]), tag.size() - kHeader);
    std::vector<uint8_t> body(tag.begin() + kHeader, tag.begin() + kHeader + long(size));
    if (out.major == 3 && (flags & kUnsyncFlag)) {
        // v2.3: every 0xFF 0x00 in the tag stands for 0xFF.
        std::vector<uint8_t> plain;
        for (size_t i = 0; i < body.size(); ++i) {
            plain.push_back(body[i]);
            if (body[i] == 0xFF && i + 1 < body.size() && body[i + 1] == 0) ++i;
        }
        body.swap(plain);
    }
    size_t p = 0;
    if (flags & kExtendedFlag) {
        if (body.size() < 4) return std::nullopt;
        // In v2.4 the extended header's syncsafe size counts its own four size bytes; in v2.3 the
        // size does not count them, hence the +4.
        p = out.major == 4 ? syncsafe(&body[0]) : be32(&body[0]) + 4;
    }
    while (p + kHeader <= body.size() && body[p] != 0) {
        Id3Frame f;
        f.id.assign(reinterpret_cast<const char*>(&body[p]), 4);
        const size_t n = out.major == 4 ? syncsafe(&body[p + 4]) : be32(&body[p + 4]);
        f.flags = {body[p + 8], body[p + 9]};
        // The check is written against the space that remains, so a huge n cannot wrap around in p
        // + kHeader + n.
        if (n > body.size() - p - kHeader) return std::nullopt;
        f.data.assign(body.begin() + long(p + kHeader), body.begin() + long(p + kHeader + n));
        out.frames.push_back(std::move(f));
        p += kHeader + n;
    }
    return out;
}

std::vector<uint8_t> writeId3v2(const Id3Tag& tag) {
    std::vector<uint8_t> body;
    for (const Id3Frame& f : tag.frames) {
        body.insert(body.end(), f.id.begin(), f.id.end());
        putSize(body, uint32_t(f.data.size()), tag.major == 4);
        body.insert(body.end(), f.flags.begin(), f.flags.end());
        body.insert(body.end(), f.data.begin(), f.data.end());
    }
    std::vector<uint8_t> out{'I', 'D', '3', uint8_t(tag.major), 0, 0};
    putSize(out, uint32_t(body.size()), true);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace splicora::stream
