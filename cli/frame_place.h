// The frames that a command line's START and END name (read as the stream
// model's frame places, see frame_naming.h), and why they are no range.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame_naming.h"
#include "stream.h"

namespace splicora::cli {

using stream::FramePlace;
using stream::frameOf;
using stream::parseFramePlace;

// The frames that START and END name in the file at path, whose analysis
// found the frames at frameIndex; an END time past the end means the last
// frame. Nothing when a time is asked for and the stream model of the file
// cannot be read. The range is not checked against the file: each command
// has its own rule.
struct FrameRange {
    int64_t start = 0;
    int64_t end = 0;
};
std::optional<FrameRange> frameRangeOf(const FramePlace& start, const FramePlace& end,
                                       const std::string& path,
                                       const std::vector<int32_t>& frameIndex);

// Why START and END (as typed, as read, and the frames they name) are no
// range of a file of frameCount frames, where 1 <= START <= END <=
// frameCount: one line that says what each was read as. Empty when they are.
std::string rangeFault(const std::string& startText, const FramePlace& start,
                       const std::string& endText, const FramePlace& end, const FrameRange& range,
                       int64_t frameCount);

// The frames that START and END name in stream, counted from 1 over every
// frame (the encoder's header frame included, as the analysis counts them).
// A frame number stays as given; a time is the audio frame holding the
// sample a gapless player plays at that time, so it never names the header
// frame; an END time past the end means the last frame.
FrameRange frameRangeIn(const FramePlace& start, const FramePlace& end,
                        const stream::Stream& stream);
// The same in a stream of frameCount frames with that clock. While the
// frames are still being counted, kUncounted stands for their count: "end",
// and a time past the end, then name a frame past any file.
inline constexpr int64_t kUncounted = int64_t{1} << 60;
FrameRange frameRangeIn(const FramePlace& start, const FramePlace& end,
                        const stream::FrameClock& clock, int64_t frameCount);

}  // namespace splicora::cli
