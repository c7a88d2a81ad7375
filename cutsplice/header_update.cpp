/*
 * Finds the Xing/Info frame that will head the written-back output, measures how far the
 * write-back moved its frame and byte counts, and builds a patch holding the corrected frame.
 * findHeaderTarget runs before the copies and settles which frame is corrected and whether its
 * counts describe the source or the edited cut. planHeaderUpdate then walks the inputs, patched as
 * the copies will write them, and hands its counts to headerUpdate. A read failure or a set stop
 * yields a plan with readOk false instead of an update.
 */
#include "header_update.h"

#include <algorithm>

#include "stream.h"

namespace splicora::cutsplice {

namespace {

// A 32-bit field moved by a change, kept within its range.
uint32_t moved(uint32_t value, int64_t change) {
    // Adding in 64 bits keeps a negative or overflowing sum from wrapping: 10 moved by -15 gives
    // 0, not a value near 2^32.
    return static_cast<uint32_t>(std::clamp<int64_t>(int64_t{value} + change, 0, UINT32_MAX));
}

// One past the source's last audio byte: its end less the tags editors append.
std::optional<int64_t> audioEnd(analysis::ByteReader& reader, int64_t floor) {
    // Positions are 1-based, so size + 1 is one past the last byte; each trailing tag found ending
    // there moves the end back by its length, peeling stacked tags off one at a time.
    int64_t end = reader.size() + 1;
    bool ok = true;
    while (const auto tag = stream::trailingTagBefore(reader, floor, end, ok)) end -= tag->length;
    if (!ok) return std::nullopt;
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
        // A header frame running past startPos would be cut through by the edited cut, so nothing
        // is corrected then.
        if (header->pos + header->header.length > layout.startPos) return std::nullopt;
    } else if (!layout.firstFrame || !audio.metadataKept) {
        return std::nullopt;
    } else {
        header = &*audio.metadataFrame;
        inCut = true;
    }
    if (!header->metadata || header->metadata->kind == stream::MetadataKind::Vbri)
        return std::nullopt;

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
    // An in-cut header still counts the source when it equals the source's frame at startPos byte
    // for byte, meaning the edited cut kept the original cut's header unchanged.
    target.describesSource =
        !inCut ||
        readFrameAt(source, layout.startPos, frameRead).value_or(FrameAt{}).bytes == header->bytes;
    if (!frameRead) {
        readOk = false;
        return std::nullopt;
    }
    return target;
}

HeaderTarget::Parts HeaderTarget::parts(const SourceLayout& layout, const CutAudio& audio) const {
    const int64_t afterHeader = header.pos + header.header.length;
    Parts p;
    // An in-cut header leaves head empty, and edited then starts after that header so the header
    // frame is not walked.
    if (!inCut) p.head = {afterHeader, layout.startPos};
    p.edited = {inCut ? afterHeader : audio.start, audio.end};
    p.tail = {layout.tailPos, layout.tailPos + tailLength};
    return p;
}

std::optional<HeaderUpdate> headerUpdate(const HeaderTarget& target, const CutAudio& audio,
                                         const SourceLayout& layout, const OutputCounts& counts) {
    const FrameWalk& out = *counts.walk;
    // The edited part holds the header frame itself when that came with the cut.
    const int64_t editedFrames =
        counts.framesBeforeTail - counts.framesBeforeEdited + (target.inCut ? 1 : 0);
    const int64_t originalLength = layout.tailPos - layout.startPos;
    // Example, describesSource: the original cut walked to 40 frames, the edited part to 38 plus
    // the in-cut header, so editedFrames is 39 and the fields move by -1. Otherwise the edited
    // cut's header already counts its own frames, and only the tail's frames are new.
    const int64_t frameChange = target.describesSource ? editedFrames - counts.originalFrames
                                                       : out.frames() - counts.framesBeforeTail;
    const int64_t byteChange = target.describesSource ? audio.length() - originalLength
                                                      : out.frameBytes() - counts.bytesBeforeTail;
    if (frameChange == 0 && byteChange == 0) return std::nullopt;

    const stream::MetadataFrame& meta = *target.header.metadata;
    stream::MetadataUpdate values;
    if (meta.frames) values.frames = moved(*meta.frames, frameChange);
    if (meta.bytes) values.bytes = moved(*meta.bytes, byteChange);
    if (meta.tocOffset >= 0) {
        std::vector<int64_t> points;
        // Example: with 1000 frames, point i is the kept offset for frame 10*i, counted from the
        // first byte after the header.
        for (int i = 0; i < 100; ++i) points.push_back(out.frameOffset(i * out.frames() / 100));
        values.toc = stream::makeSeekTable(points, out.frameBytes());
    }
    if (meta.tag) {
        values.musicLength = moved(meta.tag->musicLength, byteChange);
        values.musicCrc = out.crc();
    }
    HeaderUpdate update;
    update.inCut = target.inCut;
    update.kind = meta.kind;
    // The patch starts as the header frame's current bytes at its position in its own input;
    // applyMetadataUpdate then rewrites only the fields set in values.
    update.patch = {target.header.pos, target.header.bytes};
    stream::applyMetadataUpdate(update.patch.bytes, meta, values);
    return update;
}

HeaderPlan planHeaderUpdate(analysis::ByteReader& source, analysis::ByteReader& cut,
                            const SourceLayout& layout, const CutAudio& audio,
                            const HeaderTarget& target, const InputPatches& patches,
                            const std::atomic<bool>* stop) {
    const auto failed = [](const analysis::ByteReader& r) {
        return HeaderPlan{false, r.error(), std::nullopt};
    };
    // The stretch s of one input, patched as the copies write it.
    const auto walkPart = [&](analysis::ByteReader& r, std::span<const Patch> laid,
                              const HeaderTarget::Stretch& s, FrameWalk& walk, int64_t base) {
        return s.length() == 0 || walkRange(r, s.from, s.length(), walk, base, laid, stop);
    };

    OutputCounts counts;
    const HeaderTarget::Stretch original{layout.startPos, layout.tailPos};
    const auto parts = target.parts(layout, audio);
    if (target.describesSource) {
        FrameWalk originalWalk;
        if (!walkPart(source, patches.source, original, originalWalk, 0)) return failed(source);
        counts.originalFrames = originalWalk.frames();
        // As many bytes as before: the frames decide, and mostly nothing changed.
        if (audio.length() == original.length()) {
            FrameWalk edited;
            if (!walkPart(cut, patches.cut, {audio.start, audio.end}, edited, 0))
                return failed(cut);
            // Equal bytes and equal frames: the empty plan skips the full output walk, with readOk
            // true and no update.
            if (edited.frames() == counts.originalFrames) return {};
        }
    }

    // The output's audio after the header, part by part; offsets in the walk
    // count from the first byte after the header.
    FrameWalk out({.crc = true, .offsets = true});
    counts.walk = &out;
    // Each part starts a stretch of its own at the offset its first byte has in the output, so no
    // frame runs across a seam; the counts are taken between parts for headerUpdate.
    if (!walkPart(source, patches.source, parts.head, out, 0)) return failed(source);
    counts.framesBeforeEdited = out.frames();
    if (!walkPart(cut, patches.cut, parts.edited, out, parts.head.length())) return failed(cut);
    counts.framesBeforeTail = out.frames();
    counts.bytesBeforeTail = out.frameBytes();
    if (!walkPart(source, patches.source, parts.tail, out,
                  parts.head.length() + parts.edited.length()))
        return failed(source);
    HeaderPlan plan;
    plan.update = headerUpdate(target, audio, layout, counts);
    return plan;
}

}  // namespace splicora::cutsplice
