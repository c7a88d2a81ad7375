#include "gain_edit.h"

#include <algorithm>
#include <array>

#include "crc_delta.h"
#include "layer3_side_info.h"

namespace splicora::level {

namespace {

// The encoder tag's music CRC and tag CRC, from the start of its encoder name.
constexpr int kTagMusicCrc = 32;
constexpr int kTagCrc = 34;

// The largest header, CRC and side information: 4 + 2 + 32 bytes.
constexpr size_t kMaxFrameHead = Change::kMaxBytes;

// The changed stretch between before and after, or nothing when they are equal.
std::optional<Change> changeOf(int64_t pos, std::span<const uint8_t> before,
                               std::span<const uint8_t> after) {
    size_t lo = 0, hi = before.size();
    while (lo < hi && before[lo] == after[lo]) ++lo;
    while (hi > lo && before[hi - 1] == after[hi - 1]) --hi;
    if (lo == hi) return std::nullopt;
    return Change::of(pos + static_cast<int64_t>(lo), before.subspan(lo, hi - lo),
                      after.subspan(lo, hi - lo));
}

// The music CRC and the tag CRC after the frame changes: both are reflected
// CRC-16s from 0, so each moves by the CRC of its differences alone.
std::optional<Change> tagChange(analysis::ByteReader& reader, const stream::Stream& stream,
                                std::span<const Change> changes, bool& readOk) {
    if (!stream.hasEncoderTag()) return std::nullopt;
    const stream::EncoderTag& tag = *stream.headerFrame()->tag;
    const int64_t metaPos = stream.position(0);
    const int64_t audioBegin = metaPos + stream.size(0);
    const auto framesEnd = static_cast<int64_t>(stream.framesEnd()) + 1;
    // The music CRC covers the audio frames after the metadata frame, up to
    // the music length counted from the metadata frame's first byte.
    const int64_t audioEnd = tag.musicLength > static_cast<uint32_t>(stream.size(0))
                                 ? std::min(metaPos + int64_t{tag.musicLength}, framesEnd)
                                 : framesEnd;
    CrcDelta delta(audioBegin, audioEnd);
    for (const Change& c : changes) delta.change(c.pos, c.before(), c.after());
    const uint16_t music = delta.apply(tag.musicCrc);

    std::array<uint8_t, 4> before{};
    const int64_t at = metaPos + tag.offset + kTagMusicCrc;
    if (!reader.read(at, before.data(), before.size())) {
        readOk = false;
        return std::nullopt;
    }
    std::array<uint8_t, 4> after = before;
    after[0] = static_cast<uint8_t>(music >> 8);
    after[1] = static_cast<uint8_t>(music);
    // The tag CRC covers the frame up to the music CRC's last byte.
    CrcDelta tagDelta(metaPos, at + 2);
    tagDelta.change(at, std::span(before).first(2), std::span(after).first(2));
    const uint16_t tagCrc = tagDelta.apply(static_cast<uint16_t>((before[2] << 8) | before[3]));
    after[2] = static_cast<uint8_t>(tagCrc >> 8);
    after[3] = static_cast<uint8_t>(tagCrc);
    return changeOf(at, before, after);
}

}  // namespace

Change Change::of(int64_t pos, std::span<const uint8_t> before, std::span<const uint8_t> after) {
    Change c;
    c.pos = pos;
    c.length = static_cast<uint8_t>(std::min(before.size(), kMaxBytes));
    std::copy_n(before.begin(), c.length, c.beforeBytes.begin());
    std::copy_n(after.begin(), c.length, c.afterBytes.begin());
    return c;
}

int64_t granulesIn(const stream::Stream& stream, int64_t first, int64_t last) {
    const int64_t from = std::max(first - 1, stream.firstAudioFrame());
    const int64_t audio = std::max<int64_t>(last - from, 0);
    return audio * cutsplice::granuleCount(stream.format());
}

PlanResult planLevelEdit(analysis::ByteReader& reader, const stream::Stream& stream, int64_t first,
                         int64_t last, const GranuleSteps& steps, LevelEdit& out) {
    out = {};
    out.changes.reserve(static_cast<size_t>(std::max<int64_t>(last - first + 2, 0)));
    std::array<uint8_t, kMaxFrameHead> before{}, after{};
    int64_t j = 0;
    for (int64_t i = std::max(first - 1, stream.firstAudioFrame()); i < last; ++i) {
        const int64_t pos = stream.position(i);
        if (!reader.read(pos, before.data(), 4)) return PlanResult::ReadFailed;
        const auto h = stream::parseFrameHeader(before);
        if (!h) return PlanResult::ReadFailed;  // the file changed since it was read
        if (h->layer != 3) return PlanResult::NotLayer3;
        const auto length = static_cast<size_t>(stream::sideInfoOffset(*h) + h->sideInfoLength);
        if (!reader.read(pos, before.data(), length)) return PlanResult::ReadFailed;
        std::copy(before.begin(), before.end(), after.begin());
        const std::span<uint8_t> frame(after.data(), length);
        ++out.frames;
        for (int g = 0; g < cutsplice::granuleCount(*h); ++g, ++j) {
            const std::optional<int> st = steps(j);
            for (int c = 0; c < (h->mono ? 1 : 2); ++c) {
                int gain = st ? cutsplice::globalGain(frame, *h, g, c) + *st : 0;
                if (gain < 0 || gain > 255) {
                    ++out.clampedGranules;
                    gain = std::clamp(gain, 0, 255);
                }
                cutsplice::setGlobalGain(frame, *h, g, c, gain);
            }
        }
        out.granules += cutsplice::granuleCount(*h);
        cutsplice::renewFrameCrc(frame, *h);
        if (auto c = changeOf(pos, std::span(before.data(), length), frame))
            out.changes.push_back(*c);
    }
    bool readOk = true;
    if (auto c = tagChange(reader, stream, out.changes, readOk))
        out.changes.insert(out.changes.begin(), *c);
    return readOk ? PlanResult::Ok : PlanResult::ReadFailed;
}

}  // namespace splicora::level
