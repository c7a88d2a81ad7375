// A level change as the bytes it changes: global_gain of every granule and
// channel of a range of Layer III frames moved by a number of steps (or set
// to 0 for silence), each frame's CRC written anew where it has one, and the
// encoder tag's music CRC and tag CRC kept right. Every frame keeps its
// length, so the file keeps its size.
//
// The edit is worked out in one pass over the file's bytes: each frame's
// head is edited as its block is read, and handed on as it changes (to an
// undo record) or in the block (to an edited copy).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "file_io.h"
#include "stream.h"

namespace splicora::level {

// One stretch of changed bytes from the 1-based position pos on, held in
// place: the encoder tag's CRCs, or a frame's head.
struct Change {
    // The longest stretch: a frame's header, CRC and side information.
    static constexpr size_t kMaxBytes = 38;

    int64_t pos = 0;
    uint8_t length = 0;
    std::array<uint8_t, kMaxBytes> beforeBytes{}, afterBytes{};

    // A stretch of before.size() (at most kMaxBytes) bytes.
    static Change of(int64_t pos, std::span<const uint8_t> before, std::span<const uint8_t> after);
    std::span<const uint8_t> before() const { return {beforeBytes.data(), length}; }
    std::span<const uint8_t> after() const { return {afterBytes.data(), length}; }
};

// The step change of the j-th granule of the range (from 0, audio frames
// only, in file order); nothing sets the granule's global_gain to 0.
using GranuleSteps = std::function<std::optional<int>(int64_t j)>;

struct LevelEdit {
    int64_t frames = 0;    // audio frames in the range
    int64_t granules = 0;  // granules in the range (per frame, not per channel)
    // global_gain fields (one per granule and channel) that a step change
    // took below 0 or above 255 and that were held at the limit.
    int64_t clampedGranules = 0;
    // The encoder tag's music CRC and tag CRC, when the file has the tag
    // and the edit changes them. It lies before every frame it follows from.
    std::optional<Change> tagChange;
};

// Sees each frame head that the edit changes, in rising position: the
// position of its first byte and its bytes before and after.
using HeadSink = std::function<void(int64_t pos, std::span<const uint8_t> before,
                                    std::span<const uint8_t> after)>;

// Where the edit goes while it is worked out.
struct EditSinks {
    HeadSink heads;  // may be empty
    // Receives the whole file, block after block with the heads edited (the
    // tag change is left to the caller: it is known only at the end). A
    // failed write stops the copy, not the edit: copyError says why. Without
    // a copy only the range's frames are read.
    analysis::ByteWriter* copy = nullptr;
    std::string copyError;
};

// The granules of the audio frames among frames first..last (frame numbers,
// from 1, of every frame of the stream; the encoder's header frame holds no
// audio and is left alone).
int64_t granulesIn(const stream::Stream& stream, int64_t first, int64_t last);

enum class PlanResult { Ok, ReadFailed, NotLayer3 };

// Works out the edit of frames first..last of the stream that reader reads,
// handing it to sinks. Only Layer III frames can be edited: another layer
// gives NotLayer3.
PlanResult planLevelEdit(analysis::ByteReader& reader, const stream::Stream& stream, int64_t first,
                         int64_t last, const GranuleSteps& steps, LevelEdit& out,
                         EditSinks& sinks);

}  // namespace splicora::level
