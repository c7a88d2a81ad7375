/*
 * Lists the frame positions by skipping any ID3v2 tag, then parsing each 4-byte header and jumping
 * by its length. The walk ends at the first bytes that are no header, or at a frame that would run
 * past the file's end. The first frame is then read whole to see whether it is a metadata frame.
 */
#include "frame_list.h"

#include <array>

#include "id3v2.h"
#include "piece_copy.h"

namespace splicora::level {

ListResult listFrames(analysis::ByteReader& reader, FrameList& out) {
    out = {};
    std::array<uint8_t, analysis::kId3v2HeaderLength> tag{};
    if (!reader.read(1, tag.data(), tag.size())) return ListResult::ReadFailed;
    // Without an ID3v2 tag, the walk starts at byte 1.
    int64_t pos = 1 + analysis::id3v2Length(tag).value_or(0);
    const int64_t size = reader.size();
    std::array<uint8_t, 4> head{};
    // A header needs 4 bytes, so pos + 3 must still be inside the file.
    while (pos + 3 <= size) {
        if (!reader.read(pos, head.data(), head.size())) return ListResult::ReadFailed;
        const auto h = cutsplice::parseFrameHeader(head);
        if (!h || pos + h->length - 1 > size) break;
        // The first frame of any other layer ends the walk with NotLayer3, even after Layer III
        // frames.
        if (h->layer != 3) return ListResult::NotLayer3;
        if (out.positions.empty()) out.first = *h;
        out.positions.push_back(pos);
        pos += h->length;
    }
    if (out.positions.empty()) return ListResult::NoFrames;
    // One past the last whole frame; trailing tags lie from here on.
    out.end = pos;
    std::vector<uint8_t> frame;
    if (!cutsplice::readBytes(reader, out.positions.front(), static_cast<size_t>(out.first.length),
                              frame))
        return ListResult::ReadFailed;
    out.metadata = cutsplice::findMetadataFrame(frame);
    return ListResult::Ok;
}

}  // namespace splicora::level
