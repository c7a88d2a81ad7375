// The strip's view of the frames: which frames it shows (the whole file, or
// a part of it once zoomed), where a frame lies across its width and which
// frames a column covers. Pure arithmetic, with no widget: the view is
// [first, first + span) in frames, fractional, over `frames` frames laid
// across `columns` columns (device pixels when drawing, logical pixels for
// the mouse).
#pragma once

#include <cstdint>

namespace splicora::player::strip {

struct View {
    double first = 0.0;
    double span = 0.0;
};

// The closest zoom: 4 device pixels per frame.
inline constexpr double kMaxPixelsPerFrame = 4.0;

// The whole file.
View wholeView(int64_t frames);
bool showsWhole(const View& v, int64_t frames);

// The view brought into bounds: a span from the closest zoom (or the whole
// file when it is shorter) to the whole file, lying within the file. A view
// that is not a number becomes the whole file.
View clampView(View v, int64_t frames, int columns);

// Zoomed by factor (above 1 closer, below 1 farther) so that the frame at
// `anchor` stays at the same column; then clamped.
View zoomAround(const View& v, double anchor, double factor, int64_t frames, int columns);

// Moved by delta frames (negative: towards the start); then clamped.
View panBy(const View& v, double delta, int64_t frames, int columns);

// The (fractional) frame at a column position, and the column position of
// a frame; column 0 is the view's first frame, `columns` its end.
double frameAt(const View& v, double column, int columns);
double columnOf(const View& v, double frame, int columns);

// The frames [first, end) that column c covers: at least one frame, the one
// under the column's middle when a frame spans several columns. For the
// whole view these are overview::columnFrames'.
struct Span {
    int64_t first = 0;
    int64_t end = 0;
};
Span columnSpan(const View& v, int column, int columns, int64_t frames);

// The whole frame at a column position, rounded down, within 0..frames:
// frame k lies at k / frames of the media, as the range rows count them.
int64_t wholeFrameAt(const View& v, double column, int columns, int64_t frames);

}  // namespace splicora::player::strip
