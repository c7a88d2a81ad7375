#include "frame_naming.h"

#include <algorithm>
#include <limits>

namespace splicora::stream {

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

int64_t frameOf(const FramePlace& place, const std::vector<int32_t>& frameIndex, const Stream* s) {
    const auto count = static_cast<int64_t>(frameIndex.size());
    switch (place.kind) {
        case FramePlace::Kind::Frame:
            return place.number;
        case FramePlace::Kind::End:
            return count;
        case FramePlace::Kind::Time:
            break;
    }
    if (!s) return count + 1;
    const int64_t i = s->frameAtTime(place.number, place.attoseconds);
    if (i >= s->frameCount()) return count + 1;
    // The analysis's number of the frame at that position (or of the first
    // one after it, should the analysis have stepped differently).
    const auto at = std::lower_bound(frameIndex.begin(), frameIndex.end(), s->position(i));
    return (at - frameIndex.begin()) + 1;
}

}  // namespace splicora::stream
