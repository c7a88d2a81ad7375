#include "header_update.h"

#include <algorithm>

namespace splicora::cutsplice {

namespace {

// A 32-bit field moved by a change, kept within its range.
uint32_t moved(uint32_t value, int64_t change) {
    return static_cast<uint32_t>(std::clamp<int64_t>(int64_t{value} + change, 0, UINT32_MAX));
}

// One past the source's last audio byte: its end less the tags editors append.
std::optional<int64_t> audioEnd(analysis::ByteReader& reader, int64_t floor) {
    int64_t end = reader.size() + 1;
    while (end - floor > 4) {
        const int64_t window =
            std::min<int64_t>(static_cast<int64_t>(kTrailingWindow), end - floor);
        std::vector<uint8_t> tail;
        if (!readBytes(reader, end - window, static_cast<size_t>(window), tail))
            return std::nullopt;
        const auto tag = trailingTag(tail, end - floor - 4);
        if (!tag) break;
        end -= tag->length;
    }
    return end;
}

}  // namespace

std::optional<HeaderTarget> findHeaderTarget(analysis::ByteReader& source,
                                             const SourceLayout& layout, const CutAudio& audio,
                                             bool& readOk) {
    // The output's first frame: the source's first when it stands in front of
    // the cut, else the edited cut's kept metadata frame.
    const FrameAt* header = nullptr;
    bool inCut = false;
    if (layout.firstFrame && layout.firstFrame->pos < layout.startPos) {
        header = &*layout.firstFrame;
        if (header->pos + header->header.length > layout.startPos) return std::nullopt;
    } else if (!layout.firstFrame || !audio.metadataKept) {
        return std::nullopt;
    } else {
        header = &*audio.metadataFrame;
        inCut = true;
    }
    if (!header->metadata || header->metadata->kind == MetadataKind::Vbri) return std::nullopt;

    HeaderTarget target;
    target.header = *header;
    target.inCut = inCut;
    const auto sourceAudioEnd = audioEnd(source, layout.tailPos);
    if (!sourceAudioEnd) {
        readOk = false;
        return std::nullopt;
    }
    target.tailLength = std::max<int64_t>(*sourceAudioEnd - layout.tailPos, 0);
    bool frameRead = true;
    target.describesSource =
        !inCut ||
        readFrameAt(source, layout.startPos, frameRead).value_or(FrameAt{}).bytes == header->bytes;
    if (!frameRead) {
        readOk = false;
        return std::nullopt;
    }
    if (target.describesSource &&
        !walkRange(source, layout.startPos, layout.tailPos - layout.startPos, target.original)) {
        readOk = false;
        return std::nullopt;
    }
    return target;
}

HeaderTarget::Taps HeaderTarget::taps(const SourceLayout& layout, const CutAudio& audio,
                                      FrameWalk& walk) const {
    const int64_t afterHeader = header.pos + header.header.length;
    Taps t;
    if (!inCut) t.head = {&walk, afterHeader, layout.startPos, 0};
    const int64_t headLength = t.head.to - t.head.from;
    const int64_t editedFrom = inCut ? afterHeader : audio.start;
    t.edited = {&walk, editedFrom, audio.end, headLength};
    t.tail = {&walk, layout.tailPos, layout.tailPos + tailLength,
              headLength + std::max<int64_t>(audio.end - editedFrom, 0)};
    return t;
}

std::optional<HeaderUpdate> headerUpdate(const HeaderTarget& target, const CutAudio& audio,
                                         const SourceLayout& layout, const OutputCounts& counts) {
    const FrameWalk& out = *counts.walk;
    // The edited part holds the header frame itself when that came with the cut.
    const int64_t editedFrames =
        counts.framesBeforeTail - counts.framesBeforeEdited + (target.inCut ? 1 : 0);
    const int64_t originalLength = layout.tailPos - layout.startPos;
    const int64_t frameChange = target.describesSource ? editedFrames - target.original.frames()
                                                       : out.frames() - counts.framesBeforeTail;
    const int64_t byteChange = target.describesSource ? audio.length() - originalLength
                                                      : out.frameBytes() - counts.bytesBeforeTail;
    if (frameChange == 0 && byteChange == 0) return std::nullopt;

    const MetadataFrame& meta = *target.header.metadata;
    MetadataUpdate values;
    if (meta.frames) values.frames = moved(*meta.frames, frameChange);
    if (meta.bytes) values.bytes = moved(*meta.bytes, byteChange);
    if (meta.tocOffset >= 0) {
        std::vector<int64_t> points;
        for (int i = 0; i < 100; ++i) points.push_back(out.frameOffset(i * out.frames() / 100));
        values.toc = makeSeekTable(points, out.frameBytes());
    }
    if (meta.tag) {
        values.musicLength = moved(meta.tag->musicLength, byteChange);
        values.musicCrc = out.crc();
    }
    HeaderUpdate update;
    update.inCut = target.inCut;
    update.kind = meta.kind;
    update.patch = {target.header.pos, target.header.bytes};
    applyMetadataUpdate(update.patch.bytes, meta, values);
    return update;
}

HeaderPlan planHeaderUpdate(analysis::ByteReader& source, analysis::ByteReader& cut,
                            const SourceLayout& layout, const CutAudio& audio,
                            const HeaderTarget& target) {
    HeaderPlan plan;
    // As many bytes as before: the frames decide, and mostly nothing changed.
    if (target.describesSource && audio.length() == layout.tailPos - layout.startPos) {
        FrameWalk edited;
        if (!walkRange(cut, audio.start, audio.length(), edited)) return {false, {}};
        if (edited.frames() == target.original.frames()) return plan;
    }

    // The output's audio after the header, part by part, read from the inputs.
    FrameWalk out({.crc = true, .offsets = true});
    const auto taps = target.taps(layout, audio, out);
    const auto walkPart = [&](analysis::ByteReader& r, const WalkTap& tap) {
        return tap.to <= tap.from || walkRange(r, tap.from, tap.to - tap.from, out, tap.base);
    };
    OutputCounts counts{&out};
    if (!walkPart(source, taps.head)) return {false, {}};
    counts.framesBeforeEdited = out.frames();
    if (!walkPart(cut, taps.edited)) return {false, {}};
    counts.framesBeforeTail = out.frames();
    counts.bytesBeforeTail = out.frameBytes();
    if (!walkPart(source, taps.tail)) return {false, {}};
    plan.update = headerUpdate(target, audio, layout, counts);
    return plan;
}

}  // namespace splicora::cutsplice
