// A frame as the user names it on the command line: a frame number, a time
// ([[h:]m:]s[.frac]) or "end", and the frame that a time falls in: the one
// holding what a gapless player plays at that time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "stream.h"

namespace splicora::cli {

struct FramePlace {
    enum class Kind { Frame, Time, End };
    Kind kind = Kind::Frame;
    // Kind::Frame: the number as given (saturated past 32 bits, may be out of
    // range). Kind::Time: whole seconds (saturated).
    int64_t number = 0;
    uint64_t attoseconds = 0;  // Kind::Time: the fraction, in units of 1e-18 s
};

// Reads a frame place. A plain whole number (with an optional minus sign) is
// a frame number; anything with ':' or '.' is a time, where minutes and
// seconds after a larger field stay below 60. Fraction digits past the 18th
// are dropped. Nothing for any other text.
std::optional<FramePlace> parseFramePlace(const std::string& text);

// The frame (the analysis's number, from 1) that the place names in a file
// whose analysis found the frames at the 1-based positions frameIndex: a
// frame number as given, "end" the last frame, and a time the frame that
// holds what a gapless player plays at that time (the stream model s says
// which; it is only read for a time). A time past the end gives
// frameIndex.size() + 1; the caller clamps or refuses it.
int64_t frameOf(const FramePlace& place, const std::vector<int32_t>& frameIndex,
                const stream::Stream* s);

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

}  // namespace splicora::cli
