#include "cut_audio.h"

#include <algorithm>

#include "cut_header.h"
#include "piece_copy.h"
#include "header_frame.h"
#include "stream.h"

namespace splicora::cutsplice {

namespace {

// True when count bytes of a from position pa equal those of b from pb.
bool sameBytes(analysis::ByteReader& a, int64_t pa, analysis::ByteReader& b, int64_t pb,
               int64_t count, bool& readOk) {
    constexpr int64_t kChunk = 1 << 16;
    std::vector<uint8_t> x, y;
    for (int64_t done = 0; done < count; done += kChunk) {
        const auto n = static_cast<size_t>(std::min(kChunk, count - done));
        if (!readBytes(a, pa + done, n, x) || !readBytes(b, pb + done, n, y)) {
            readOk = false;
            return false;
        }
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::optional<FrameAt> readFrameAt(analysis::ByteReader& reader, int64_t pos, bool& readOk) {
    std::vector<uint8_t> head;
    if (pos < 1 || pos + 4 > reader.size() + 1) return std::nullopt;
    if (!readBytes(reader, pos, 4, head)) {
        readOk = false;
        return std::nullopt;
    }
    const auto h = stream::parseFrameHeader(head);
    if (!h || pos - 1 + h->length > reader.size()) return std::nullopt;
    FrameAt f;
    f.pos = pos;
    f.header = *h;
    if (!readBytes(reader, pos, static_cast<size_t>(h->length), f.bytes)) {
        readOk = false;
        return std::nullopt;
    }
    f.metadata = stream::findMetadataFrame(f.bytes);
    return f;
}

std::optional<SourceLayout> readSourceLayout(analysis::ByteReader& source, int64_t startPos,
                                             int64_t tailPos) {
    SourceLayout s;
    s.startPos = startPos;
    s.tailPos = tailPos;
    bool ok = true;
    std::vector<uint8_t> first;
    if (!readBytes(source, 1, analysis::kId3v2HeaderLength, first)) return std::nullopt;
    const int64_t tag = analysis::id3v2Length(first).value_or(0);
    s.firstFrame = readFrameAt(source, 1 + tag, ok);
    s.firstAudio = startPos;
    if (const auto atStart = readFrameAt(source, startPos, ok);
        atStart && atStart->metadata && startPos + atStart->header.length < tailPos)
        s.firstAudio = startPos + atStart->header.length;
    if (!ok) return std::nullopt;
    return s;
}

int64_t CutAudio::trailingLeftOut() const {
    int64_t n = 0;
    for (const stream::TrailingTag& t : trailingTags) n += t.length;
    return n;
}

std::optional<CutAudio> findCutAudio(analysis::ByteReader& cut, analysis::ByteReader& source,
                                     const SourceLayout& layout) {
    CutAudio a;
    a.end = cut.size() + 1;
    bool ok = true;
    // A part of the cut is the source's own when its bytes stand at the same
    // distance from the cut's start in the source.
    const auto sourcesOwn = [&](int64_t pos, int64_t count) {
        return pos - 1 + count <= layout.tailPos - layout.startPos &&
               sameBytes(cut, pos, source, layout.startPos + pos - 1, count, ok);
    };

    std::vector<uint8_t> first;
    if (!readBytes(cut, 1, analysis::kId3v2HeaderLength, first)) return std::nullopt;
    if (const auto tag = analysis::id3v2Length(first);
        tag && *tag < cut.size() && !sourcesOwn(1, *tag)) {
        a.id3v2 = *tag;
        a.start = 1 + *tag;
    }

    a.firstAudio = a.start;
    if (auto frame = readFrameAt(cut, a.start, ok); frame && frame->metadata) {
        const auto length = static_cast<int64_t>(frame->bytes.size());
        bool same = false;
        if (auto atStart = readFrameAt(source, layout.startPos, ok)) {
            same = atStart->bytes == frame->bytes;
            // The frame a cut from the source's header frame starts with
            // stands for that frame, whose own bytes go back.
            if (!same && startsWithSourceHeader(layout) &&
                stream::isRecountedHeader(frame->bytes, atStart->bytes)) {
                same = a.metadataRestored = true;
                atStart->pos = frame->pos;
                frame = std::move(atStart);
            }
        }
        a.metadataIsSources = same;
        a.metadataKept = same || !layout.headHasFrames();
        a.firstAudio = a.start + length;
        if (!a.metadataKept) a.start += length;
        a.metadataFrame = std::move(frame);
    }
    if (!ok) return std::nullopt;

    // Tags at the end, peeled from the last; never into the first audio frame.
    // An edited cut that is as long as the original and ends in the source's
    // own bytes keeps them: they are audio, whatever they look like.
    const int64_t original = layout.tailPos - layout.startPos;
    while (const auto tag = stream::trailingTagBefore(cut, a.firstAudio, a.end, ok)) {
        const int64_t tagStart = a.end - tag->length;
        if (cut.size() == original && sourcesOwn(tagStart, cut.size() + 1 - tagStart)) break;
        if (!ok) return std::nullopt;
        a.trailingTags.push_back(*tag);
        a.end = tagStart;
    }
    if (!ok) return std::nullopt;
    return a;
}

}  // namespace splicora::cutsplice
