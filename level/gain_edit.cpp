#include "gain_edit.h"

#include <algorithm>
#include <array>
#include <memory>

#include "crc_delta.h"
#include "layer3_side_info.h"

namespace splicora::level {

namespace {

// The encoder tag's music CRC and tag CRC, from the start of its encoder name.
constexpr int kTagMusicCrc = 32;
constexpr int kTagCrc = 34;

// The largest header, CRC and side information: 4 + 2 + 32 bytes.
constexpr size_t kMaxFrameHead = Change::kMaxBytes;

// The file is read in blocks of this size (a block ends early rather than
// split a frame's head): small enough that the one buffer, used again for
// every block, stays in the processor's cache and costs few fresh pages.
constexpr int64_t kBlockBytes = 256 * 1024;
// A copy is started on its way to the disk every this many blocks (8 MiB).
constexpr int64_t kWriteOutBlocks = 32;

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

// The differences the music CRC covers: the audio frames after the metadata
// frame, up to the music length counted from the metadata frame's first byte.
CrcDelta musicCrcDelta(const stream::Stream& stream) {
    const stream::EncoderTag& tag = *stream.headerFrame()->tag;
    const int64_t metaPos = stream.position(0);
    const int64_t audioBegin = metaPos + stream.size(0);
    const auto framesEnd = static_cast<int64_t>(stream.framesEnd()) + 1;
    const int64_t audioEnd = tag.musicLength > static_cast<uint32_t>(stream.size(0))
                                 ? std::min(metaPos + int64_t{tag.musicLength}, framesEnd)
                                 : framesEnd;
    return CrcDelta(audioBegin, audioEnd);
}

// The music CRC and the tag CRC after the frame changes: both are reflected
// CRC-16s from 0, so each moves by the CRC of its differences alone.
std::optional<Change> tagChange(analysis::ByteReader& reader, const stream::Stream& stream,
                                const CrcDelta& delta, bool& readOk) {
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
    after[0] = static_cast<uint8_t>(music >> 8);
    after[1] = static_cast<uint8_t>(music);
    // The tag CRC covers the frame up to the music CRC's last byte.
    CrcDelta tagDelta(metaPos, at + 2);
    tagDelta.change(at, std::span(before).first(2), std::span(after).first(2));
    const uint16_t tagCrc = tagDelta.apply(static_cast<uint16_t>((before[2] << 8) | before[3]));
    after[2] = static_cast<uint8_t>(tagCrc >> 8);
    after[3] = static_cast<uint8_t>(tagCrc);
    static_assert(kTagCrc == kTagMusicCrc + 2);
    return changeOf(at, before, after);
}

// Edits frame heads one after another: the global_gain of each granule and
// channel moved by its granule's steps, the frame CRC renewed.
class HeadEditor {
  public:
    HeadEditor(const GranuleSteps& steps, LevelEdit& out) : m_steps(steps), m_out(out) {}

    // The head's length from its header, or nothing for a frame of another layer.
    static std::optional<size_t> headLength(const stream::FrameHeader& h) {
        if (h.layer != 3) return std::nullopt;
        return static_cast<size_t>(stream::sideInfoOffset(h) + h.sideInfoLength);
    }

    void edit(std::span<uint8_t> head, const stream::FrameHeader& h) {
        const Fields& fields = fieldsOf(h);
        ++m_out.frames;
        for (int g = 0; g < fields.granules; ++g, ++m_j) {
            const std::optional<int> st = m_steps(m_j);
            for (int c = 0; c < fields.channels; ++c) {
                const int bit = fields.bits[static_cast<size_t>(g * 2 + c)];
                int gain = st ? cutsplice::globalGainAt(head, bit) + *st : 0;
                if (gain < 0 || gain > 255) {
                    ++m_out.clampedGranules;
                    gain = std::clamp(gain, 0, 255);
                }
                cutsplice::setGlobalGainAt(head, bit, gain);
            }
        }
        m_out.granules += fields.granules;
        cutsplice::renewFrameCrc(head, h);
    }

  private:
    // Where the global_gain fields of one kind of frame lie.
    struct Fields {
        stream::MpegVersion version{};
        bool mono = false, hasCrc = false;
        int granules = 0, channels = 0;
        std::array<int, 4> bits{};  // granule g, channel c: bits[g * 2 + c]
    };

    // The fields of h's kind, worked out again only when the kind changes.
    const Fields& fieldsOf(const stream::FrameHeader& h) {
        if (m_fields.granules == 0 || h.version != m_fields.version || h.mono != m_fields.mono ||
            h.hasCrc != m_fields.hasCrc) {
            m_fields = {h.version, h.mono, h.hasCrc, cutsplice::granuleCount(h), h.mono ? 1 : 2, {}};
            for (int g = 0; g < m_fields.granules; ++g)
                for (int c = 0; c < m_fields.channels; ++c)
                    m_fields.bits[static_cast<size_t>(g * 2 + c)] = cutsplice::globalGainBit(h, g, c);
        }
        return m_fields;
    }

    const GranuleSteps& m_steps;
    LevelEdit& m_out;
    int64_t m_j = 0;  // the next granule of the range
    Fields m_fields;
};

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
                         int64_t last, const GranuleSteps& steps, LevelEdit& out,
                         EditSinks& sinks) {
    out = {};
    const int64_t firstIndex = std::max(first - 1, stream.firstAudioFrame());
    const int64_t fileEnd = reader.size() + 1;  // one past the last byte
    // The bytes read: the whole file for a copy, else the range's frames.
    const bool any = firstIndex < last;
    const int64_t begin = sinks.copy || !any ? 1 : stream.position(firstIndex);
    const int64_t end = sinks.copy ? fileEnd
                        : any      ? stream.position(last - 1) + stream.size(last - 1)
                                   : 1;
    std::optional<CrcDelta> delta;
    if (stream.hasEncoderTag()) delta = musicCrcDelta(stream);
    HeadEditor editor(steps, out);
    stream::FrameHeaderMemo headers;
    // Every byte of the buffer is read into before it is used.
    const auto block = std::make_unique_for_overwrite<uint8_t[]>(
        static_cast<size_t>(std::min(kBlockBytes, std::max<int64_t>(end - begin, 0))));
    std::array<uint8_t, kMaxFrameHead> before{};
    int64_t i = firstIndex;
    int64_t blocks = 0;
    for (int64_t at = begin; at < end;) {
        int64_t blockEnd = std::min(at + kBlockBytes, end);
        // A block never splits a head: it ends before one that would not fit.
        if (i < last && blockEnd < end) {
            int64_t k = i;
            while (k < last && stream.position(k) + int64_t{kMaxFrameHead} <= blockEnd) ++k;
            if (k < last && stream.position(k) < blockEnd && stream.position(k) > at)
                blockEnd = stream.position(k);
        }
        const auto n = static_cast<size_t>(blockEnd - at);
        if (!reader.readExact(at, block.get(), n)) return PlanResult::ReadFailed;
        for (; i < last && stream.position(i) < blockEnd; ++i) {
            const int64_t pos = stream.position(i);
            const std::span<uint8_t> rest(block.get() + (pos - at), static_cast<size_t>(blockEnd - pos));
            const auto h = headers.parse(rest.first(std::min<size_t>(4, rest.size())));
            if (!h) return PlanResult::ReadFailed;  // the file changed since it was read
            const auto length = HeadEditor::headLength(*h);
            if (!length) return PlanResult::NotLayer3;
            if (*length > rest.size()) return PlanResult::ReadFailed;
            const std::span<uint8_t> head = rest.first(*length);
            std::copy(head.begin(), head.end(), before.begin());
            editor.edit(head, *h);
            const std::span<const uint8_t> was(before.data(), head.size());
            if (std::ranges::equal(was, head)) continue;
            if (delta) delta->change(pos, was, head);
            if (sinks.heads) sinks.heads(pos, was, head);
        }
        if (sinks.copy && sinks.copyError.empty()) {
            if (!sinks.copy->write(block.get(), n)) sinks.copyError = sinks.copy->error();
            // The disk writes the copy out while the rest is edited.
            if (++blocks % kWriteOutBlocks == 0) sinks.copy->startWriteOut();
        }
        at = blockEnd;
    }
    bool readOk = true;
    if (delta) out.tagChange = tagChange(reader, stream, *delta, readOk);
    return readOk ? PlanResult::Ok : PlanResult::ReadFailed;
}

}  // namespace splicora::level
