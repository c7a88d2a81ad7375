#include "source_frames.h"

#include <algorithm>
#include <cstring>

#include "editor_tags.h"

namespace splicora::split {

namespace {

// How far in front of the first frame (after an ID3v2 tag) other bytes are
// passed over, and how far a lost frame chain is looked for again.
constexpr int64_t kFirstFrameSearch = 64 * 1024;
constexpr int64_t kResyncSearch = 4 * 1024;

constexpr uint8_t kSyncByte = 0xFF;
constexpr uint8_t kSyncMask = 0xE0;     // byte 2: the last three sync bits
constexpr uint8_t kVersionMask = 0x18;  // byte 2: 01 is reserved
constexpr uint8_t kLayerMask = 0x06;    // byte 2: 00 is reserved
constexpr uint8_t kBitrateMask = 0xF0;  // byte 3: 0000 is free format
constexpr uint8_t kRateMask = 0x0C;     // byte 3: 11 is reserved

// A header that would be a frame but for its free-format bitrate.
bool isFreeFormat(const uint8_t* b) {
    return b[0] == kSyncByte && (b[1] & kSyncMask) == kSyncMask &&
           (b[1] & kVersionMask) != 0x08 && (b[1] & kLayerMask) != 0 &&
           (b[2] & kBitrateMask) == 0 && (b[2] & kRateMask) != kRateMask;
}

bool sameStream(const cutsplice::FrameHeader& a, const cutsplice::FrameHeader& b) {
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate;
}

class Walker {
  public:
    explicit Walker(analysis::ByteReader& r) : m_r(r) {}
    bool failed = false;

    // The frame header at pos, when a whole frame fits in the file.
    std::optional<cutsplice::FrameHeader> frameAt(int64_t pos, uint8_t* raw = nullptr) {
        uint8_t b[4];
        if (pos < 1 || pos + 4 > m_r.size() + 1) return std::nullopt;
        if (!m_r.read(pos, b, 4)) {
            failed = true;
            return std::nullopt;
        }
        if (raw) std::memcpy(raw, b, 4);
        const auto h = cutsplice::parseFrameHeader(b);
        if (!h || pos - 1 + h->length > m_r.size()) return std::nullopt;
        return h;
    }

    // A frame at pos whose successor is a frame of the same stream, or that ends the file.
    std::optional<cutsplice::FrameHeader> chainAt(int64_t pos, const cutsplice::FrameHeader* like) {
        const auto h = frameAt(pos);
        if (!h || (like && !sameStream(*h, *like))) return std::nullopt;
        const int64_t next = pos + h->length;
        if (next == m_r.size() + 1) return h;
        const auto n = frameAt(next);
        if (!n || !sameStream(*h, *n)) return std::nullopt;
        return h;
    }

  private:
    analysis::ByteReader& m_r;
};

}  // namespace

int64_t SourceFrames::gaplessStart() const {
    const cutsplice::EncoderTag* tag = encoderTag();
    return tag ? tag->encoderDelay + kDecoderDelay : 0;
}

int64_t SourceFrames::gaplessEnd() const {
    const int64_t all = frames() * samplesPerFrame();
    const cutsplice::EncoderTag* tag = encoderTag();
    if (!tag) return all;
    // The header's frame count, as players take it, when it has one.
    const auto& m = *metadata->metadata;
    const int64_t counted = m.frames && *m.frames > 0 ? int64_t{*m.frames} : frames();
    return std::clamp<int64_t>(counted * samplesPerFrame() - tag->encoderPadding + kDecoderDelay,
                               gaplessStart(), all);
}

ReadResult readSourceFrames(analysis::ByteReader& reader) {
    ReadResult out;
    SourceFrames s;
    Walker w(reader);
    const auto readFailed = [&] {
        out.error = "cannot read the file" + (reader.error().empty() ? "" : ": " + reader.error());
        return out;
    };

    std::vector<uint8_t> head(analysis::kId3v2HeaderLength);
    if (!reader.read(1, head.data(), head.size())) return readFailed();
    s.id3v2Length = analysis::id3v2Length(head).value_or(0);

    // The first frame that starts a chain.
    int64_t pos = s.id3v2Length + 1;
    std::optional<cutsplice::FrameHeader> first;
    bool freeFormat = false;
    for (const int64_t limit = std::min(reader.size(), pos + kFirstFrameSearch); pos <= limit;
         ++pos) {
        uint8_t raw[4] = {};
        w.frameAt(pos, raw);
        if (w.failed) return readFailed();
        if (isFreeFormat(raw)) freeFormat = true;
        if ((first = w.chainAt(pos, nullptr))) break;
    }
    if (w.failed) return readFailed();
    if (!first) {
        out.error = freeFormat ? "free-format streams (no bitrate in the frame header) cannot be split"
                               : "no MPEG audio frames found";
        return out;
    }

    // The encoder's header frame is no audio.
    bool ok = true;
    if (first->layer == 3) {
        auto f = cutsplice::readFrameAt(reader, pos, ok);
        if (!ok) return readFailed();
        if (f && f->metadata) {
            pos += f->header.length;
            s.metadata = std::move(f);
        }
    }

    // Every frame of the stream, stepping over short stretches of other bytes.
    const cutsplice::FrameHeader like = *first;
    int64_t end = pos;
    bool haveFirst = false;
    while (true) {
        uint8_t raw[4];
        auto h = w.frameAt(pos, raw);
        if (h && !sameStream(*h, like)) h.reset();
        if (!h) {
            if (w.failed) return readFailed();
            std::optional<int64_t> found;
            for (int64_t p = pos + 1; p < pos + kResyncSearch && p + 4 <= reader.size() + 1; ++p)
                if (w.chainAt(p, &like)) {
                    found = p;
                    break;
                }
            if (w.failed) return readFailed();
            if (!found) break;
            pos = *found;
            continue;
        }
        if (!haveFirst) {
            s.first = *h;
            std::memcpy(s.firstHeaderBytes.data(), raw, 4);
            haveFirst = true;
        }
        s.positions.push_back(pos);
        pos += h->length;
        end = pos;
    }
    if (s.positions.empty()) {
        out.error = "the file holds no audio frames";
        return out;
    }
    s.audioEnd = end;

    // A trailing ID3v1 tag after the audio.
    if (reader.size() - 128 + 1 >= s.audioEnd) {
        std::array<uint8_t, 128> v1{};
        if (!reader.read(reader.size() - 127, v1.data(), v1.size())) return readFailed();
        if (std::memcmp(v1.data(), "TAG", 3) == 0) s.id3v1 = v1;
    }
    out.frames = std::move(s);
    return out;
}

}  // namespace splicora::split
