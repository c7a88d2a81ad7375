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
    if (end.kind == FramePlace::Kind::Time) r.end = std::min(r.end, count);
    return r;
}

std::string rangeFault(const std::string& startText, const FramePlace& start,
                       const std::string& endText, const FramePlace& end, const FrameRange& range,
                       int64_t frameCount) {
    const std::string got = "START " + describePlace(startText, start, range.start) + ", END " +
                            describePlace(endText, end, range.end);
    if (range.start < 1 || range.end > frameCount || range.start > frameCount || range.end < 1) {
        return "START and END must lie in 1.." + std::to_string(frameCount) + " (" +
               std::to_string(frameCount) + " frames) with START <= END; got " + got;
    }
    if (range.start > range.end) return "the range is empty: START lies after END; got " + got;
    return {};
}

namespace {

// The frame number a place names in stream (frameCount + 1 past the end).
int64_t frameIn(const FramePlace& place, const stream::Stream& stream) {
    switch (place.kind) {
        case FramePlace::Kind::Frame:
            return place.number;
        case FramePlace::Kind::End:
            return stream.frameCount();
        case FramePlace::Kind::Time:
            break;
    }
    return stream.frameAtTime(place.number, place.attoseconds) + 1;
}

}  // namespace

FrameRange frameRangeIn(const FramePlace& start, const FramePlace& end,
                        const stream::Stream& stream) {
    FrameRange r{frameIn(start, stream), frameIn(end, stream)};
    if (end.kind == FramePlace::Kind::Time) r.end = std::min(r.end, stream.frameCount());
    return r;
}

}  // namespace splicora::cli
