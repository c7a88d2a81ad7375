/*
 * Turns the START and END places of a command line into frame numbers, and words the refusal when
 * they form no range. frameRangeOf works from the analysis's frame index and reads the stream
 * model only when a place is a time. frameRangeIn works from a frame clock and a frame count,
 * taken either from a stream or given while the frames are still being counted. In both, only an
 * END time is capped at the frame count, and rangeFault then checks the result against the file.
 */
#include "frame_place.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "file_io.h"
#include "header.h"
#include "stream.h"

namespace splicora::cli {

namespace {

// What a place was read as: "200 (a frame number)", "149.9 (a time: frame
// 5739)", "end (the last frame, 5800)".
std::string describePlace(const std::string& text, const FramePlace& place, int64_t frame) {
    switch (place.kind) {
        case FramePlace::Kind::Frame:
            return text + " (a frame number)";
        case FramePlace::Kind::End:
            return text + " (the last frame, " + std::to_string(frame) + ")";
        case FramePlace::Kind::Time:
            break;
    }
    return text + " (a time: frame " + std::to_string(frame) + ")";
}

}  // namespace

std::optional<FrameRange> frameRangeOf(const FramePlace& start, const FramePlace& end,
                                       const std::string& path,
                                       const std::vector<int32_t>& frameIndex) {
    // The stream model is read only when a place is a time; otherwise frameOf gets a null stream.
    // A failed read yields nothing.
    std::optional<stream::Stream> model;
    if (start.kind == FramePlace::Kind::Time || end.kind == FramePlace::Kind::Time) {
        stream::StreamResult read = stream::readStream(path);
        if (!read.stream) return std::nullopt;
        model = std::move(read.stream);
    }
    const stream::Stream* s = model ? &*model : nullptr;
    FrameRange r;
    r.start = frameOf(start, frameIndex, s);
    r.end = frameOf(end, frameIndex, s);
    const auto count = static_cast<int64_t>(frameIndex.size());
    // Only an END time is capped: an END time past the end names the last frame, while a START
    // time or a frame number past the end is left for rangeFault to refuse.
    if (end.kind == FramePlace::Kind::Time) r.end = std::min(r.end, count);
    return r;
}

std::string rangeFault(const std::string& startText, const FramePlace& start,
                       const std::string& endText, const FramePlace& end, const FrameRange& range,
                       int64_t frameCount) {
    const std::string got = "START " + describePlace(startText, start, range.start) + ", END " +
                            describePlace(endText, end, range.end);
    // Bounds are checked before order: with 5800 frames, START 6000 and END 6100 fail here, while
    // START 300 and END 200 pass this test and fail the next one. START equal to END passes both.
    if (range.start < 1 || range.end > frameCount || range.start > frameCount || range.end < 1) {
        return "START and END must lie in 1.." + std::to_string(frameCount) + " (" +
               std::to_string(frameCount) + " frames) with START <= END; got " + got;
    }
    if (range.start > range.end) return "the range is empty: START lies after END; got " + got;
    return {};
}

namespace {

// The frame number a place names in a stream of frameCount frames with that
// clock (frameCount + 1 past the end).
int64_t frameIn(const FramePlace& place, const stream::FrameClock& clock, int64_t frameCount) {
    switch (place.kind) {
        case FramePlace::Kind::Frame:
            return place.number;
        case FramePlace::Kind::End:
            return frameCount;
        case FramePlace::Kind::Time:
            break;
    }
    // The clock gives the sample a gapless player plays at that time and the frame that holds it.
    // That frame is capped at frameCount and then shifted by one, so a time past the end names
    // frameCount + 1.
    return std::min(clock.frameHolding(clock.playerSample(place.number, place.attoseconds)),
                    frameCount) +
           1;
}

}  // namespace

FrameRange frameRangeIn(const FramePlace& start, const FramePlace& end,
                        const stream::FrameClock& clock, int64_t frameCount) {
    FrameRange r{frameIn(start, clock, frameCount), frameIn(end, clock, frameCount)};
    // As in frameRangeOf, only an END time is capped; with kUncounted as frameCount, the cap lies
    // past any file.
    if (end.kind == FramePlace::Kind::Time) r.end = std::min(r.end, frameCount);
    return r;
}

FrameRange frameRangeIn(const FramePlace& start, const FramePlace& end,
                        const stream::Stream& stream) {
    return frameRangeIn(start, end, stream.clock(), stream.frameCount());
}

}  // namespace splicora::cli
