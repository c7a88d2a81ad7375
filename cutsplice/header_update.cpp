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

HeaderPlan planHeaderUpdate(analysis::ByteReader& source, analysis::ByteReader& cut,
                            const SourceLayout& layout, const CutAudio& audio) {
    HeaderPlan plan;
    // The output's first frame: the source's first when it stands in front of
    // the cut, else the edited cut's kept metadata frame.
    const FrameAt* header = nullptr;
    bool inCut = false;
    if (layout.firstFrame && layout.firstFrame->pos < layout.startPos) {
        header = &*layout.firstFrame;
        if (header->pos + header->header.length > layout.startPos) return plan;
    } else if (!layout.firstFrame || !audio.metadataKept) {
        return plan;
    } else {
        header = &*audio.metadataFrame;
        inCut = true;
    }
    if (!header->metadata || header->metadata->kind == MetadataKind::Vbri) return plan;
    const MetadataFrame& meta = *header->metadata;

    // A header that came with the source counts the source's frames: the
    // change is the edited cut's against the original cut's. The edited cut's
    // own header counts the edited cut: the change is the tail's frames.
    const auto sourceAudioEnd = audioEnd(source, layout.tailPos);
    if (!sourceAudioEnd) return {false, {}};
    const int64_t tailLength = std::max<int64_t>(*sourceAudioEnd - layout.tailPos, 0);
    const int64_t originalLength = layout.tailPos - layout.startPos;
    const bool describesSource =
        !inCut || readFrameAt(source, layout.startPos, plan.readOk).value_or(FrameAt{}).bytes ==
                      header->bytes;
    FrameWalk original;
    if (describesSource) {
        if (!walkRange(source, layout.startPos, originalLength, original)) return {false, {}};
        // As many bytes as before: the frames decide, and mostly nothing changed.
        if (audio.length() == originalLength) {
            FrameWalk edited;
            if (!walkRange(cut, audio.start, audio.length(), edited)) return {false, {}};
            if (edited.frames() == original.frames()) return plan;
        }
    }
    if (!plan.readOk) return plan;

    // The output's audio after the header, part by part: the change in
    // frames and bytes, the seek table and the music CRC.
    FrameWalk out({.crc = true, .offsets = true});
    int64_t offset = 0;
    const auto walkPart = [&](analysis::ByteReader& r, int64_t pos, int64_t count) {
        if (count <= 0) return true;
        const bool done = walkRange(r, pos, count, out, offset);
        offset += count;
        return done;
    };
    const int64_t afterHeader = header->pos + header->header.length;
    if (!inCut && !walkPart(source, afterHeader, layout.startPos - afterHeader)) return {false, {}};
    const int64_t beforeEdited = out.frames();
    if (!walkPart(cut, inCut ? afterHeader : audio.start,
                  audio.end - (inCut ? afterHeader : audio.start)))
        return {false, {}};
    // The edited part holds the header frame itself when that came with the cut.
    const int64_t editedFrames = out.frames() - beforeEdited + (inCut ? 1 : 0);
    const int64_t beforeTail = out.frames(), bytesBeforeTail = out.frameBytes();
    if (!walkPart(source, layout.tailPos, tailLength)) return {false, {}};
    const int64_t frameChange =
        describesSource ? editedFrames - original.frames() : out.frames() - beforeTail;
    const int64_t byteChange =
        describesSource ? audio.length() - originalLength : out.frameBytes() - bytesBeforeTail;
    if (frameChange == 0 && byteChange == 0) return plan;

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
    update.inCut = inCut;
    update.kind = meta.kind;
    update.patch = {header->pos, header->bytes};
    applyMetadataUpdate(update.patch.bytes, meta, values);
    plan.update = std::move(update);
    return plan;
}

}  // namespace splicora::cutsplice
