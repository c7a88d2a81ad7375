// A frame as the user names it on the command line: a frame number, a time
// ([[h:]m:]s[.frac]) or "end", and the frame that a time falls in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

// The frame (from 1) that holds the place, in a file of frameCount frames of
// samplesPerFrame samples at rate Hz: frame k covers [(k-1)·S, k·S) with
// S = samplesPerFrame / rate. "end" is frameCount. A time past the end gives
// frameCount + 1 or more; the caller clamps or refuses it.
int64_t frameOf(const FramePlace& place, int64_t frameCount, int samplesPerFrame, int rate);

// The samples per frame and sampling rate of the frame header at the 1-based
// position pos of path; nothing when it cannot be read or is no valid header.
struct FrameDuration {
    int samplesPerFrame = 0;
    int rate = 0;
};
std::optional<FrameDuration> readFrameDuration(const std::string& path, int32_t pos);

// The frames that START and END name in the file at path, whose frame index
// starts at firstFramePos and holds frameCount frames: times in frames of the
// first frame's duration, an END time past the end meaning the last frame.
// Nothing when a time is asked for and the first frame cannot be read again.
// The range is not checked against the file: each command has its own rule.
struct FrameRange {
    int64_t start = 0;
    int64_t end = 0;
};
std::optional<FrameRange> frameRangeOf(const FramePlace& start, const FramePlace& end,
                                       const std::string& path, int32_t firstFramePos,
                                       int64_t frameCount);

}  // namespace splicora::cli

namespace splicora::stream {
class Stream;
}

namespace splicora::cli {

// The frames that START and END name in stream, counted from 1 over every
// frame (the encoder's header frame included, as the analysis counts them).
// A frame number stays as given; a time is the audio frame holding the
// sample a gapless player plays at that time, so it never names the header
// frame; an END time past the end means the last frame.
FrameRange frameRangeIn(const FramePlace& start, const FramePlace& end,
                        const stream::Stream& stream);

}  // namespace splicora::cli
