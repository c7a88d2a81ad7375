#include "cut_header.h"

#include "frame_walk.h"
#include "piece_copy.h"
#include "header_frame.h"

namespace splicora::cutsplice {

bool startsWithSourceHeader(const SourceLayout& layout) {
    const std::optional<FrameAt>& f = layout.firstFrame;
    return f && f->pos == layout.startPos && f->metadata &&
           f->metadata->kind != stream::MetadataKind::Vbri && layout.firstAudio > layout.startPos;
}

std::optional<std::vector<uint8_t>> cutHeaderFrame(analysis::ByteReader& source,
                                                   const SourceLayout& layout, bool& readOk) {
    if (!startsWithSourceHeader(layout)) return std::nullopt;
    // A cut that ends with the source's last frame holds all of the audio the
    // source's header counts: that header is already the cut's own.
    if (!readFrameAt(source, layout.tailPos, readOk) || !readOk) return std::nullopt;

    const int64_t audioBytes = layout.tailPos - layout.firstAudio;
    FrameWalk walk({.crc = true, .offsets = true});
    if (!walkRange(source, layout.firstAudio, audioBytes, walk)) {
        readOk = false;
        return std::nullopt;
    }
    const FrameAt& header = *layout.firstFrame;
    stream::PieceCounts c;
    c.frames = static_cast<uint32_t>(walk.frames());
    c.audioBytes = audioBytes;
    std::vector<int64_t> points;
    for (int64_t i = 0; i < 100; ++i) points.push_back(walk.frameOffset(i * walk.frames() / 100));
    c.toc = stream::makeSeekTable(points, audioBytes);
    c.musicCrc = walk.crc();
    // The cut ends on a frame boundary inside the source: nothing to drop at
    // its end.
    if (header.metadata->tag) c.encoderDelay = header.metadata->tag->encoderDelay;
    std::vector<uint8_t> frame = header.bytes;
    stream::fillPieceHeader(frame, c);
    return frame;
}

}  // namespace splicora::cutsplice
