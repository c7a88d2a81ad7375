/*
 * Finds and rewrites the metadata frame at the start of a Layer III stream. findMetadataFrame
 * looks for a Xing or Info marker where the side information starts, else a VBRI marker. It
 * records where the frame count, byte count and seek table sit, plus an encoder tag when
 * readEncoderTag accepts one. applyMetadataUpdate writes through those offsets and then renews the
 * tag CRC. makeSeekTable builds the 100-entry table from frame offsets.
 */
#include "info_frame.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "crc16.h"
#include "mpeg_frame.h"

namespace splicora::stream {

namespace {

// Flags word after "Xing"/"Info", big-endian: which fields follow, in this order.
constexpr uint32_t kFramesFlag = 0x0001;  // 4 bytes: frames
constexpr uint32_t kBytesFlag = 0x0002;   // 4 bytes: bytes
constexpr uint32_t kTocFlag = 0x0004;     // 100 bytes: seek table
constexpr uint32_t kScaleFlag = 0x0008;   // 4 bytes: quality indicator
constexpr int kTocSize = 100;

// "VBRI" always sits 32 bytes after the header: version 2, delay 2, quality 2,
// bytes 4, frames 4.
constexpr int kVbriOffset = 4 + 32;
constexpr int kVbriBytes = 10, kVbriFrames = 14;

// The encoder tag, relative to its name: name 9, revision/method 1, lowpass 1,
// peak 4, two replay gains 2 + 2, flags 1, bitrate 1, delay and padding 3
// (12 bits each), misc 1, gain 1, preset 2, music length 4, music CRC 2, tag CRC 2.
constexpr int kTagNameLength = 9;
constexpr int kTagDelayPadding = 21;
constexpr int kTagMusicLength = 28;
constexpr int kTagMusicCrc = 32;
constexpr int kTagCrc = 34;
constexpr int kTagLength = 36;

// Encoder names that mark a tag even when its CRC does not hold.
constexpr std::array<std::string_view, 5> kEncoderNames{"LAME", "Lavc", "Lavf", "L3.99", "GOGO"};

uint32_t readBe32(std::span<const uint8_t> b, int at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
           uint32_t{b[at + 3]};
}
uint16_t readBe16(std::span<const uint8_t> b, int at) {
    return static_cast<uint16_t>((b[at] << 8) | b[at + 1]);
}
void writeBe32(std::span<uint8_t> b, int at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v >> 24);
    b[at + 1] = static_cast<uint8_t>(v >> 16);
    b[at + 2] = static_cast<uint8_t>(v >> 8);
    b[at + 3] = static_cast<uint8_t>(v);
}
void writeBe16(std::span<uint8_t> b, int at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}

// at is -1 for the CRC position when the frame has no CRC; the at >= 0 check refuses it, and the
// size check refuses a marker that would run past the frame.
bool hasMarker(std::span<const uint8_t> b, int at, std::string_view marker) {
    return at >= 0 && static_cast<size_t>(at) + marker.size() <= b.size() &&
           std::memcmp(b.data() + at, marker.data(), marker.size()) == 0;
}

std::optional<EncoderTag> readEncoderTag(std::span<const uint8_t> frame, int at) {
    if (static_cast<size_t>(at) + kTagLength > frame.size()) return std::nullopt;
    EncoderTag t;
    t.offset = at;
    t.encoder.assign(reinterpret_cast<const char*>(frame.data() + at), kTagNameLength);
    while (!t.encoder.empty() && (t.encoder.back() == '\0' || t.encoder.back() == ' '))
        t.encoder.pop_back();
    const int d = at + kTagDelayPadding;
    // Delay is the first 12 bits of the three bytes and padding the last 12. For example, bytes 24
    // 00 C8 give delay 0x240 = 576 and padding 0x0C8 = 200.
    t.encoderDelay = (frame[d] << 4) | (frame[d + 1] >> 4);
    t.encoderPadding = ((frame[d + 1] & 0x0F) << 8) | frame[d + 2];
    t.musicLength = readBe32(frame, at + kTagMusicLength);
    t.musicCrc = readBe16(frame, at + kTagMusicCrc);
    t.tagCrc = readBe16(frame, at + kTagCrc);
    t.tagCrcValid = t.tagCrc == encoderTagCrc(frame, t);
    const bool named = std::any_of(kEncoderNames.begin(), kEncoderNames.end(),
                                   [&](std::string_view n) { return t.encoder.starts_with(n); });
    // A tag counts when its name starts with a known encoder or its CRC holds; otherwise the bytes
    // after the Xing fields are treated as no tag.
    if (!named && !t.tagCrcValid) return std::nullopt;
    return t;
}

std::optional<MetadataFrame> readXing(std::span<const uint8_t> frame, int at) {
    MetadataFrame m;
    // readXing is only called after one of the two markers matched, so anything that is not "Xing"
    // is "Info".
    m.kind = hasMarker(frame, at, "Xing") ? MetadataKind::Xing : MetadataKind::Info;
    m.markerOffset = at;
    if (static_cast<size_t>(at) + 8 > frame.size()) return std::nullopt;
    const uint32_t flags = readBe32(frame, at + 4);
    int next = at + 8;
    // field hands out offsets in flag order, moves on only for flags that are set, and gives -1
    // for an absent field. With flags 0x05, for example, frames sit at at+8 and the seek table at
    // at+12.
    const auto field = [&](uint32_t flag, int size) {
        if (!(flags & flag)) return -1;
        const int here = next;
        next += size;
        return here;
    };
    m.framesOffset = field(kFramesFlag, 4);
    m.bytesOffset = field(kBytesFlag, 4);
    m.tocOffset = field(kTocFlag, kTocSize);
    field(kScaleFlag, 4);
    if (static_cast<size_t>(next) > frame.size()) return std::nullopt;
    if (m.framesOffset >= 0) m.frames = readBe32(frame, m.framesOffset);
    if (m.bytesOffset >= 0) m.bytes = readBe32(frame, m.bytesOffset);
    m.tag = readEncoderTag(frame, next);
    return m;
}

}  // namespace

std::optional<MetadataFrame> findMetadataFrame(std::span<const uint8_t> frame) {
    const std::optional<FrameHeader> h = parseFrameHeader(frame);
    if (!h || h->layer != 3) return std::nullopt;
    // The marker sits where the side information would; writers differ on
    // whether a CRC before it moves it two bytes on.
    const int plain = 4 + h->sideInfoLength;
    // When there is no CRC, -1 is refused by hasMarker, so only the plain position is tried.
    for (int at : {plain, h->hasCrc ? plain + 2 : -1}) {
        if (hasMarker(frame, at, "Xing") || hasMarker(frame, at, "Info"))
            return readXing(frame, at);
    }
    if (hasMarker(frame, kVbriOffset, "VBRI") &&
        frame.size() >= static_cast<size_t>(kVbriOffset + kVbriFrames + 4)) {
        MetadataFrame m;
        m.kind = MetadataKind::Vbri;
        m.markerOffset = kVbriOffset;
        m.bytesOffset = kVbriOffset + kVbriBytes;
        m.framesOffset = kVbriOffset + kVbriFrames;
        m.bytes = readBe32(frame, m.bytesOffset);
        m.frames = readBe32(frame, m.framesOffset);
        return m;
    }
    return std::nullopt;
}

uint16_t encoderTagCrc(std::span<const uint8_t> frame, const EncoderTag& tag) {
    // The CRC covers every byte of the frame before the tag CRC field, header included, so it must
    // be computed after any of those bytes change.
    return crc16Reflected(frame.first(static_cast<size_t>(tag.offset) + kTagCrc));
}

void applyMetadataUpdate(std::span<uint8_t> frame, const MetadataFrame& m,
                         const MetadataUpdate& update) {
    if (update.frames && m.framesOffset >= 0) writeBe32(frame, m.framesOffset, *update.frames);
    if (update.bytes && m.bytesOffset >= 0) writeBe32(frame, m.bytesOffset, *update.bytes);
    if (update.toc && m.tocOffset >= 0)
        std::copy(update.toc->begin(), update.toc->end(), frame.begin() + m.tocOffset);
    // Without an encoder tag there is no music length, music CRC or tag CRC to write.
    if (!m.tag) return;
    if (update.musicLength) writeBe32(frame, m.tag->offset + kTagMusicLength, *update.musicLength);
    if (update.musicCrc) writeBe16(frame, m.tag->offset + kTagMusicCrc, *update.musicCrc);
    // This is written last because the CRC covers every field written above it.
    writeBe16(frame, m.tag->offset + kTagCrc, encoderTagCrc(frame, *m.tag));
}

std::array<uint8_t, 100> makeSeekTable(std::span<const int64_t> frameOffsets, int64_t totalBytes) {
    std::array<uint8_t, 100> toc{};
    if (frameOffsets.empty() || totalBytes <= 0) return toc;
    for (size_t i = 0; i < toc.size(); ++i) {
        // Entry i takes the frame i/100 of the way through and scales its offset to 0..255 of
        // totalBytes. With 1000 frames, entry 50 uses frame 500; an offset of 5000 in 20000 bytes
        // gives 64.
        const size_t k = i * frameOffsets.size() / toc.size();
        const int64_t v = frameOffsets[k] * 256 / totalBytes;
        toc[i] = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
    }
    return toc;
}

}  // namespace splicora::stream
