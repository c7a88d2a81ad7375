/*
 * Edits Layer III frame heads and keeps the encoder tag's CRCs right. HeadEditor::edit shifts
 * every global_gain by the step that m_steps gives for its granule, counting granules across all
 * frames edited, and then renews the frame CRC. editAndTell keeps a copy of the head, so that only
 * real differences reach the music CRC's CrcDelta and the head sink. musicCrcDelta sets the
 * stretch the music CRC covers. tagChange turns the finished delta into the tag's four new CRC
 * bytes.
 */
#include "frame_heads.h"

#include <algorithm>

#include "layer3_side_info.h"

namespace splicora::level {

namespace {

// The encoder tag's music CRC and tag CRC, from the start of its encoder name.
constexpr int kTagMusicCrc = 32;
constexpr int kTagCrc = 34;

// The changed stretch between before and after, or nothing when they are equal.
std::optional<Change> changeOf(int64_t pos, std::span<const uint8_t> before,
                               std::span<const uint8_t> after) {
    // Trims the equal bytes at both ends, so the change covers only the span that differs.
    size_t lo = 0, hi = before.size();
    while (lo < hi && before[lo] == after[lo]) ++lo;
    while (hi > lo && before[hi - 1] == after[hi - 1]) --hi;
    if (lo == hi) return std::nullopt;
    return Change::of(pos + static_cast<int64_t>(lo), before.subspan(lo, hi - lo),
                      after.subspan(lo, hi - lo));
}

}  // namespace

std::optional<size_t> HeadEditor::headLength(const stream::FrameHeader& h) {
    if (h.layer != 3) return std::nullopt;
    // A head is the header and CRC up to the side information, plus the side information itself.
    return static_cast<size_t>(stream::sideInfoOffset(h) + h.sideInfoLength);
}

void HeadEditor::edit(std::span<uint8_t> head, const stream::FrameHeader& h) {
    const Fields& fields = fieldsOf(h);
    ++m_out.frames;
    for (int g = 0; g < fields.granules; ++g, ++m_j) {
        // A granule with no step gets global_gain 0 in every channel.
        const std::optional<int> st = m_steps(m_j);
        for (int c = 0; c < fields.channels; ++c) {
            const int bit = fields.bits[static_cast<size_t>(g * 2 + c)];
            int gain = st ? cutsplice::globalGainAt(head, bit) + *st : 0;
            // A gain outside 0..255 is counted in clampedGranules, once per channel, and pinned to
            // the nearer bound.
            if (gain < 0 || gain > 255) {
                ++m_out.clampedGranules;
                gain = std::clamp(gain, 0, 255);
            }
            cutsplice::setGlobalGainAt(head, bit, gain);
        }
    }
    m_out.granules += fields.granules;
    // Done after every gain is set, so that the CRC covers the new side information.
    cutsplice::renewFrameCrc(head, h);
}

void HeadEditor::editAndTell(std::span<uint8_t> head, const stream::FrameHeader& h, int64_t pos,
                             std::optional<CrcDelta>& delta, const HeadSink& heads) {
    std::array<uint8_t, kMaxHeadBytes> before{};
    // The copy holds at most kMaxHeadBytes, and only that many bytes are compared.
    const size_t n = std::min(head.size(), before.size());
    std::copy_n(head.begin(), n, before.begin());
    edit(head, h);
    const std::span<const uint8_t> was(before.data(), n);
    const std::span<const uint8_t> now = head.first(n);
    // An unchanged head tells neither delta nor heads anything.
    if (std::ranges::equal(was, now)) return;
    if (delta) delta->change(pos, was, now);
    if (heads) heads(pos, was, now);
}

const HeadEditor::Fields& HeadEditor::fieldsOf(const stream::FrameHeader& h) {
    // Worked out again for the first frame (granules still 0) or whenever version, channel mode or
    // CRC presence differs.
    if (m_fields.granules == 0 || h.version != m_fields.version || h.mono != m_fields.mono ||
        h.hasCrc != m_fields.hasCrc) {
        m_fields = {h.version, h.mono, h.hasCrc, cutsplice::granuleCount(h), h.mono ? 1 : 2, {}};
        for (int g = 0; g < m_fields.granules; ++g)
            for (int c = 0; c < m_fields.channels; ++c)
                m_fields.bits[static_cast<size_t>(g * 2 + c)] = cutsplice::globalGainBit(h, g, c);
    }
    return m_fields;
}

CrcDelta musicCrcDelta(int64_t headerPos, int headerBytes, const stream::EncoderTag& tag,
                       int64_t framesEnd) {
    const int64_t audioBegin = headerPos + headerBytes;
    // The music length counts from the header frame's first byte. With headerPos 1 and length
    // 5000, the stretch ends at 5001, or sooner at framesEnd. A length no larger than the header
    // frame falls back to framesEnd.
    const int64_t audioEnd = tag.musicLength > static_cast<uint32_t>(headerBytes)
                                 ? std::min(headerPos + int64_t{tag.musicLength}, framesEnd)
                                 : framesEnd;
    return CrcDelta(audioBegin, audioEnd);
}

std::optional<Change> tagChange(analysis::ByteReader& reader, const stream::Stream& stream,
                                const CrcDelta& delta, bool& readOk) {
    // The stream's header frame must carry an encoder tag.
    const stream::EncoderTag& tag = *stream.headerFrame()->tag;
    const uint16_t music = delta.apply(tag.musicCrc);
    const int64_t metaPos = stream.position(0);
    std::array<uint8_t, 4> before{};
    const int64_t at = metaPos + tag.offset + kTagMusicCrc;
    if (!reader.read(at, before.data(), before.size())) {
        readOk = false;
        return std::nullopt;
    }
    std::array<uint8_t, 4> after = before;
    // Both CRCs are stored high byte first.
    after[0] = static_cast<uint8_t>(music >> 8);
    after[1] = static_cast<uint8_t>(music);
    // The tag CRC covers the frame up to the music CRC's last byte.
    CrcDelta tagDelta(metaPos, at + 2);
    tagDelta.change(at, std::span(before).first(2), std::span(after).first(2));
    const uint16_t tagCrc = tagDelta.apply(static_cast<uint16_t>((before[2] << 8) | before[3]));
    after[2] = static_cast<uint8_t>(tagCrc >> 8);
    after[3] = static_cast<uint8_t>(tagCrc);
    // The tag CRC directly follows the music CRC, so the one 4-byte read covers both.
    static_assert(kTagCrc == kTagMusicCrc + 2);
    // Nothing when neither CRC changes.
    return changeOf(at, before, after);
}

}  // namespace splicora::level
