// A level change worked out while the stream model walks the file, for a
// change whose steps are the same for every granule (a gain): each chunk the
// walk reads is edited and written on into the new file, so the file is read
// once. The range comes from the first frame, before the walk has counted
// the frames; the caller checks it against the whole stream afterwards. A
// fade's ramp needs the range's length first and goes through planLevelEdit.
#pragma once

#include <cstdint>
#include <functional>

#include "file_io.h"
#include "gain_edit.h"
#include "stream.h"

namespace splicora::level {

// The frames to edit, as indexes [from, to) of every frame of the stream
// (header frame included; to may lie far past the last frame), from the
// stream's clock, which its first frame tells.
struct FrameSpan {
    int64_t from = 0, to = 0;
};
using SpanFromClock = std::function<FrameSpan(const stream::FrameClock&)>;

struct WalkedEdit {
    stream::StreamResult read;  // the stream model, or why there is none
    PlanResult plan = PlanResult::Ok;
    FrameSpan edited;           // the indexes whose frames were edited, to at most the count
};

// Walks the stream of the file behind reader and, on the way, edits the
// global_gain of every granule of the frames that span names by steps,
// handing the file to sinks.copy (every byte, the heads edited; the tag
// change, known only at the end, is in out.tagChange) and each changed head
// to sinks.heads. Another layer than III gives NotLayer3 and edits nothing.
WalkedEdit editWhileWalking(analysis::ByteReader& reader, const SpanFromClock& span, int steps,
                            LevelEdit& out, EditSinks& sinks);

}  // namespace splicora::level
