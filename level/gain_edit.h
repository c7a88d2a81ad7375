// A level change as the bytes it changes: global_gain of every granule and
// channel of a range of Layer III frames moved by a number of steps (or set
// to 0 for silence), each frame's CRC written anew where it has one, and the
// encoder tag's music CRC and tag CRC kept right. Every frame keeps its
// length, so the file keeps its size.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "file_io.h"
#include "stream.h"

namespace splicora::level {

// One stretch of changed bytes from the 1-based position pos on.
struct Change {
    int64_t pos = 0;
    std::vector<uint8_t> before, after;
};

// The step change of the j-th granule of the range (from 0, audio frames
// only, in file order); nothing sets the granule's global_gain to 0.
using GranuleSteps = std::function<std::optional<int>(int64_t j)>;

struct LevelEdit {
    std::vector<Change> changes;  // in rising position, not overlapping
    int64_t frames = 0;           // audio frames in the range
    int64_t granules = 0;         // granules in the range (per frame, not per channel)
    // global_gain fields (one per granule and channel) that a step change
    // took below 0 or above 255 and that were held at the limit.
    int64_t clampedGranules = 0;
};

// The granules of the audio frames among frames first..last (frame numbers,
// from 1, of every frame of the stream; the encoder's header frame holds no
// audio and is left alone).
int64_t granulesIn(const stream::Stream& stream, int64_t first, int64_t last);

enum class PlanResult { Ok, ReadFailed, NotLayer3 };

// Works out the edit of frames first..last of the stream that reader reads.
// Only Layer III frames can be edited: another layer gives NotLayer3.
PlanResult planLevelEdit(analysis::ByteReader& reader, const stream::Stream& stream,
                         int64_t first, int64_t last, const GranuleSteps& steps, LevelEdit& out);

}  // namespace splicora::level
