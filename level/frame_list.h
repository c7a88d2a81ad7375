// The frames of an MPEG audio file, found by walking from one frame header to
// the next after a leading ID3v2 tag, and the metadata frame (Xing/Info with
// its encoder tag) when the first frame is one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "file_io.h"
#include "info_frame.h"
#include "mpeg_frame.h"

namespace splicora::level {

struct FrameList {
    std::vector<int64_t> positions;  // 1-based, in file order
    cutsplice::FrameHeader first;    // the first frame's header
    int64_t end = 0;                 // 1-based position after the last frame
    // The first frame, when it is a metadata frame: then it holds no audio.
    std::optional<cutsplice::MetadataFrame> metadata;
    int64_t count() const { return static_cast<int64_t>(positions.size()); }
};

enum class ListResult { Ok, ReadFailed, NoFrames, NotLayer3 };

// Walks the frames of reader: the run of frames that starts after a leading
// ID3v2 tag, each header giving the next one's place, up to the first bytes
// that are no frame (trailing tags). Layers I and II, or a change of layer,
// give NotLayer3.
ListResult listFrames(analysis::ByteReader& reader, FrameList& out);

}  // namespace splicora::level
