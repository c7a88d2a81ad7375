#include "gain_edit.h"

#include <algorithm>
#include <array>
#include <memory>

#include "crc_delta.h"
#include "frame_heads.h"
#include "layer3_side_info.h"

namespace splicora::level {

namespace {

// The file is read in blocks of this size (a block ends early rather than
// split a frame's head): small enough that the one buffer, used again for
// every block, stays in the processor's cache and costs few fresh pages.
constexpr int64_t kBlockBytes = 256 * 1024;
// A copy is started on its way to the disk every this many blocks (8 MiB).
constexpr int64_t kWriteOutBlocks = 32;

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
    if (stream.hasEncoderTag())
        delta = musicCrcDelta(stream.position(0), stream.size(0), *stream.headerFrame()->tag,
                              static_cast<int64_t>(stream.framesEnd()) + 1);
    HeadEditor editor(steps, out);
    stream::FrameHeaderMemo headers;
    // Every byte of the buffer is read into before it is used.
    const auto block = std::make_unique_for_overwrite<uint8_t[]>(
        static_cast<size_t>(std::min(kBlockBytes, std::max<int64_t>(end - begin, 0))));
    int64_t i = firstIndex;
    int64_t blocks = 0;
    for (int64_t at = begin; at < end;) {
        int64_t blockEnd = std::min(at + kBlockBytes, end);
        // A block never splits a head: it ends before one that would not fit.
        if (i < last && blockEnd < end) {
            int64_t k = i;
            while (k < last && stream.position(k) + int64_t{kMaxHeadBytes} <= blockEnd) ++k;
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
            editor.editAndTell(rest.first(*length), *h, pos, delta, sinks.heads);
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
