#include "source_frames.h"

#include <algorithm>
#include <utility>

#include "editor_tags.h"

namespace splicora::split {

ReadResult readSourceFrames(analysis::ByteReader& reader) {
    ReadResult out;
    // The block CRCs from the bytes the scan reads, for a Layer III stream
    // (told by the first frame's header, which the first bytes begin with).
    std::optional<BlockCrcs> crcs;
    bool firstChunk = true;
    stream::ScanHooks hooks;
    hooks.bytes = [&](int64_t offset, std::span<const uint8_t> bytes) {
        if (std::exchange(firstChunk, false)) {
            const auto first =
                stream::parseFrameHeader(bytes.first(std::min<size_t>(bytes.size(), 4)));
            if (first && first->layer == 3) crcs.emplace(reader.size());
        }
        if (crcs) crcs->take(offset, bytes);
    };
    stream::StreamResult r = stream::readStream(reader, hooks);
    if (!r.stream) {
        out.error = r.error.message;
        out.errorCode = r.error.code;
        return out;
    }
    // A Layer III stream always has them; where none were taken, every run is read.
    if (r.stream->layer() == 3 && !crcs) crcs.emplace(reader.size());
    SourceFrames s{std::move(*r.stream), {}, {}, {}, std::move(crcs)};
    const auto readFailed = [&] {
        out.error = "cannot read the file" + (reader.error().empty() ? "" : ": " + reader.error());
        out.errorCode = stream::StreamErrorCode::Read;
        return out;
    };
    if (s.frames() == 0) {
        out.error = "the file holds no audio frames";
        return out;
    }
    if (s.stream.hasHeaderFrame()) {
        s.headerFrameBytes.resize(size_t(s.stream.size(0)));
        if (!reader.read(s.stream.position(0), s.headerFrameBytes.data(),
                         s.headerFrameBytes.size()))
            return readFailed();
    }
    if (!reader.read(s.position(0), s.firstHeaderBytes.data(), 4)) return readFailed();
    // The ID3v1 tag among the trailing tags (listed last first).
    int64_t end = s.stream.fileSize();
    for (const stream::TrailingTag& t : s.stream.tags().trailing) {
        if (t.kind == stream::TrailingKind::Id3v1 && t.length == stream::kId3v1Length) {
            std::array<uint8_t, 128> v1{};
            if (!reader.read(end - stream::kId3v1Length + 1, v1.data(), v1.size()))
                return readFailed();
            s.id3v1 = v1;
            break;
        }
        end -= t.length;
    }
    out.frames = std::move(s);
    return out;
}

}  // namespace splicora::split
