#include "header_frame.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "mpeg_frame.h"

namespace splicora::stream {

namespace {

constexpr uint8_t kVersionSync = 0xF8;   // header byte 2: sync bits and version
constexpr uint8_t kLayer3NoCrc = 0x03;   // header byte 2: layer 01 (III), protection 1 (no CRC)
constexpr uint8_t kRateIndex = 0x0C;     // header byte 3: sampling rate index
constexpr uint8_t kBitrateIndex = 0xF0;  // header byte 3: bitrate index
constexpr uint8_t kModeKeep = 0xCF;      // header byte 4: channel mode, copyright, original,
                                         // emphasis; the mode extension cleared

// The Xing header as written here: marker, flags, frames, bytes, seek table,
// quality; then the 36-byte encoder tag.
constexpr uint8_t kAllXingFields = 0x0F;
constexpr int kXingLength = 4 + 4 + 4 + 4 + 100 + 4;
constexpr int kTagLength = 36;
constexpr int kTagRevisionMethod = 9;  // high nibble tag revision, low nibble VBR method
constexpr int kTagPeakAndGains = 11;   // peak 4, track gain 2, album gain 2
constexpr int kTagBitrate = 20;
constexpr int kTagDelayPadding = 21;  // 3 bytes
constexpr uint8_t kMethodCbr = 0x01, kMethodVbr = 0x04;

// The encoder names whose delay and padding gapless players honour.
bool honoured(const std::string& name) {
    for (std::string_view n : {"LAME", "Lavf", "Lavc"})
        if (name.starts_with(n)) return true;
    return false;
}

}  // namespace

std::vector<uint8_t> makePieceHeader(std::span<const uint8_t, 4> audioHeader, bool oneBitrate,
                                     const MetadataFrame* sourceMeta,
                                     std::span<const uint8_t> sourceMetaBytes) {
    std::array<uint8_t, 4> h{0xFF,
                             static_cast<uint8_t>((audioHeader[1] & kVersionSync) | kLayer3NoCrc),
                             static_cast<uint8_t>(audioHeader[2] & kRateIndex),
                             static_cast<uint8_t>(audioHeader[3] & kModeKeep)};
    const auto audio = parseFrameHeader(audioHeader);
    const int side = audio ? audio->sideInfoLength : 32;
    const int needed = 4 + side + kXingLength + kTagLength;

    // The stream's own bitrate for one-bitrate pieces when the frame holds
    // the header, else the smallest bitrate that does.
    std::optional<FrameHeader> chosen;
    const auto tryIndex = [&](int index) {
        h[2] = static_cast<uint8_t>((h[2] & ~kBitrateIndex) | (index << 4));
        const auto f = parseFrameHeader(h);
        if (f && f->length >= needed) chosen = f;
        return chosen.has_value();
    };
    if (!(oneBitrate && tryIndex(audioHeader[2] >> 4)))
        for (int index = 1; index < 15 && !tryIndex(index); ++index) {
        }
    if (!chosen) tryIndex(14);  // every rate's largest frame holds the header
    std::vector<uint8_t> frame(size_t(std::max(chosen ? chosen->length : needed, needed)), 0);
    std::copy(h.begin(), h.end(), frame.begin());

    const int x = 4 + side;
    std::memcpy(&frame[size_t(x)], oneBitrate ? "Info" : "Xing", 4);
    frame[size_t(x) + 7] = kAllXingFields;

    const int t = x + kXingLength;
    uint8_t* tag = &frame[size_t(t)];
    const EncoderTag* src = sourceMeta && sourceMeta->tag ? &*sourceMeta->tag : nullptr;
    if (src && honoured(src->encoder) &&
        size_t(src->offset) + kTagLength <= sourceMetaBytes.size()) {
        std::memcpy(tag, sourceMetaBytes.data() + src->offset, kTagLength);
        std::fill(tag + kTagPeakAndGains, tag + kTagPeakAndGains + 8, 0);  // the source's loudness
    } else {
        std::memcpy(tag, "LAME3.100", 9);
        tag[kTagRevisionMethod] = oneBitrate ? kMethodCbr : kMethodVbr;
        tag[kTagBitrate] = static_cast<uint8_t>(std::min(audio ? audio->bitrateKbps : 0, 255));
    }
    return frame;
}

void fillPieceHeader(std::span<uint8_t> frame, const PieceCounts& counts) {
    const auto m = findMetadataFrame(frame);
    if (!m) return;
    const int64_t total = int64_t(frame.size()) + counts.audioBytes;
    MetadataUpdate u;
    u.frames = counts.frames;
    u.bytes = static_cast<uint32_t>(std::min<int64_t>(total, UINT32_MAX));
    u.toc = counts.toc;
    u.musicLength = u.bytes;
    u.musicCrc = counts.musicCrc;
    if (m->tag) {
        // Delay in the field's first 12 bits, padding in the last 12; the
        // update below renews the tag CRC over them.
        const int delay = std::clamp(counts.encoderDelay, 0, kMaxTagField);
        const int padding = std::clamp(counts.encoderPadding, 0, kMaxTagField);
        uint8_t* d = &frame[size_t(m->tag->offset + kTagDelayPadding)];
        d[0] = static_cast<uint8_t>(delay >> 4);
        d[1] = static_cast<uint8_t>(((delay & 0x0F) << 4) | (padding >> 8));
        d[2] = static_cast<uint8_t>(padding);
    }
    applyMetadataUpdate(frame, *m, u);
}

}  // namespace splicora::split
