#include "frame_place.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "file_io.h"
#include "header.h"
#include "stream.h"

namespace splicora::cli {

namespace {

// Whole seconds past this are saturated: far beyond any file, and small
// enough that the frame arithmetic below cannot overflow.
constexpr int64_t kMaxSeconds = int64_t{1} << 40;
constexpr int kFractionDigits = 18;

bool allDigits(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int64_t saturatedNumber(const std::string& digits, int64_t limit) {
    int64_t v = 0;
    for (const char c : digits) v = std::min<int64_t>(v * 10 + (c - '0'), limit);
    return v;
}

std::vector<std::string> splitColons(const std::string& s) {
    std::vector<std::string> parts(1);
    for (const char c : s) {
        if (c == ':') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

}  // namespace

std::optional<FramePlace> parseFramePlace(const std::string& text) {
    FramePlace place;
    if (text == "end") {
        place.kind = FramePlace::Kind::End;
        return place;
    }
    // A frame number: numbers too large for 32 bits come back saturated, to
    // be refused as out of range rather than as malformed.
    const bool negative = !text.empty() && text[0] == '-';
    if (allDigits(negative ? text.substr(1) : text)) {
        const int64_t v = saturatedNumber(negative ? text.substr(1) : text,
                                          int64_t{std::numeric_limits<int32_t>::max()} + 1);
        place.number = negative ? -v : v;
        return place;
    }

    // A time: [[h:]m:]s[.frac], every field digits.
    place.kind = FramePlace::Kind::Time;
    std::vector<std::string> fields = splitColons(text);
    if (fields.size() > 3) return std::nullopt;
    std::string fraction;
    std::string& last = fields.back();
    if (const size_t dot = last.find('.'); dot != std::string::npos) {
        fraction = last.substr(dot + 1);
        last.resize(dot);
        if (!allDigits(fraction)) return std::nullopt;
    }
    for (const auto& f : fields)
        if (!allDigits(f)) return std::nullopt;
    int64_t seconds = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        const int64_t v = saturatedNumber(fields[i], kMaxSeconds);
        if (i > 0 && v >= 60) return std::nullopt;  // 1:75 is no time
        seconds = std::min(seconds * 60 + v, kMaxSeconds);
    }
    place.number = seconds;
    fraction.resize(std::min<size_t>(fraction.size(), kFractionDigits));
    fraction.append(kFractionDigits - fraction.size(), '0');
    place.attoseconds =
        static_cast<uint64_t>(saturatedNumber(fraction, std::numeric_limits<int64_t>::max()));
    return place;
}

int64_t frameOf(const FramePlace& place, int64_t frameCount, int samplesPerFrame, int rate) {
    switch (place.kind) {
        case FramePlace::Kind::Frame:
            return place.number;
        case FramePlace::Kind::End:
            return frameCount;
        case FramePlace::Kind::Time:
            break;
    }
    if (samplesPerFrame <= 0 || rate <= 0) return frameCount + 1;
    // floor(t · rate / samplesPerFrame) + 1, exactly: t = number + attoseconds / 1e18.
    using Wide = unsigned __int128;
    constexpr Wide kAtto = 1'000'000'000'000'000'000ull;
    const Wide samples = (Wide(static_cast<uint64_t>(place.number)) * kAtto + place.attoseconds) *
                         static_cast<unsigned>(rate);
    const Wide frames = samples / (kAtto * static_cast<unsigned>(samplesPerFrame));
    return static_cast<int64_t>(std::min<Wide>(frames, Wide(kMaxSeconds) * 1000)) + 1;
}

std::optional<FrameDuration> readFrameDuration(const std::string& path, int32_t pos) {
    analysis::OpenError err;
    auto reader = analysis::realFileSystem().openReader(path, err);
    analysis::HeaderBytes h{};
    if (!reader || !reader->read(pos, h.data(), h.size()) || !analysis::isFrameStart(h))
        return std::nullopt;
    const analysis::HeaderFields f = analysis::decodeHeader(h);
    const std::optional<int> rate = analysis::samplingRate(f.samplingIndex, f.versionCode);
    if (!rate) return std::nullopt;
    const int samples = analysis::samplesPerFrame(f.versionCode, f.layerCode);
    if (samples == 0) return std::nullopt;
    return FrameDuration{samples, *rate};
}

std::optional<FrameRange> frameRangeOf(const FramePlace& start, const FramePlace& end,
                                       const std::string& path, int32_t firstFramePos,
                                       int64_t frameCount) {
    FrameDuration d;
    if (start.kind == FramePlace::Kind::Time || end.kind == FramePlace::Kind::Time) {
        const auto read = readFrameDuration(path, firstFramePos);
        if (!read) return std::nullopt;
        d = *read;
    }
    FrameRange r;
    r.start = frameOf(start, frameCount, d.samplesPerFrame, d.rate);
    r.end = frameOf(end, frameCount, d.samplesPerFrame, d.rate);
    if (end.kind == FramePlace::Kind::Time) r.end = std::min(r.end, frameCount);
    return r;
}

}  // namespace splicora::cli

namespace splicora::cli {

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
    return stream.frameHoldingSample(stream.playerSample(place.number, place.attoseconds)) + 1;
}

}  // namespace

FrameRange frameRangeIn(const FramePlace& start, const FramePlace& end,
                        const stream::Stream& stream) {
    FrameRange r{frameIn(start, stream), frameIn(end, stream)};
    if (end.kind == FramePlace::Kind::Time) r.end = std::min(r.end, stream.frameCount());
    return r;
}

}  // namespace splicora::cli
