// A frame as the user names it: a frame number, a time ([[h:]m:]s[.frac])
// or "end", and the frame that a time falls in: the one holding what a
// gapless player plays at that time. The command line and the window read
// places with this one rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "stream.h"

namespace splicora::stream {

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
                const Stream* s);

}  // namespace splicora::stream
