/*
 * Arithmetic for a strip's fractional frame window: it builds, clamps, zooms and pans a View and
 * maps between column positions and frames. Each function that returns a View ends in clampView,
 * so its span lies between the closest zoom and the whole file and the window stays inside the
 * file. columnSpan and wholeFrameAt turn fractional positions into whole frame indices kept within
 * the file.
 */
#include "strip_view_math.h"

#include <algorithm>
#include <cmath>

namespace splicora::player::strip {

View wholeView(int64_t frames) { return {0.0, double(std::max<int64_t>(frames, 0))}; }

bool showsWhole(const View& v, int64_t frames) {
    return v.first <= 0.0 && v.span >= double(frames);
}

View clampView(View v, int64_t frames, int columns) {
    const double total = double(std::max<int64_t>(frames, 0));
    if (total <= 0.0 || columns <= 0 || !std::isfinite(v.first) || !std::isfinite(v.span))
        return wholeView(frames);
    // The narrowest span is columns / 4 frames: 800 columns give at least 200 frames, unless the
    // file is shorter.
    const double closest = std::min(total, columns / kMaxPixelsPerFrame);
    v.span = std::clamp(v.span, closest, total);
    // The span is clamped first, so total - span is never negative and the clamp's bounds stay
    // ordered.
    v.first = std::clamp(v.first, 0.0, total - v.span);
    return v;
}

View zoomAround(const View& v, double anchor, double factor, int64_t frames, int columns) {
    if (!(factor > 0.0) || !std::isfinite(factor) || v.span <= 0.0)
        return clampView(v, frames, columns);
    // The anchor's place across the width, kept while the span changes.
    const double at = std::clamp((anchor - v.first) / v.span, 0.0, 1.0);
    // The span is clamped before the anchor is placed, so the anchor uses the span that is kept:
    // span 1000, factor 2, anchor at 0.25 across gives span 500 and first = anchor - 125.
    View z = clampView({0.0, v.span / factor}, frames, columns);
    z.first = anchor - at * z.span;
    return clampView(z, frames, columns);
}

View panBy(const View& v, double delta, int64_t frames, int columns) {
    return clampView({v.first + delta, v.span}, frames, columns);
}

double frameAt(const View& v, double column, int columns) {
    if (columns <= 0) return v.first;
    return v.first + column * v.span / columns;
}

double columnOf(const View& v, double frame, int columns) {
    if (v.span <= 0.0) return 0.0;
    return (frame - v.first) * columns / v.span;
}

Span columnSpan(const View& v, int column, int columns, int64_t frames) {
    if (frames <= 0 || columns <= 0) return {};
    const double perColumn = v.span / columns;
    Span s;
    // Several columns per frame: take the frame under the column's middle; span 10 over 40 columns
    // gives 0.25 per column, and column 5 gives floor(first + 1.375).
    if (perColumn < 1.0) {
        s.first = int64_t(std::floor(v.first + (column + 0.5) * perColumn));
        s.end = s.first + 1;
    } else {
        s.first = int64_t(std::floor(v.first + column * perColumn));
        // Even when rounding would give an empty run, a column covers at least one frame.
        s.end = std::max(s.first + 1, int64_t(std::floor(v.first + (column + 1) * perColumn)));
    }
    s.first = std::clamp<int64_t>(s.first, 0, frames - 1);
    s.end = std::clamp<int64_t>(s.end, s.first + 1, frames);
    return s;
}

int64_t wholeFrameAt(const View& v, double column, int columns, int64_t frames) {
    if (frames <= 0) return 0;
    const double f = std::floor(frameAt(v, column, columns));
    // A NaN or infinite position gives frame 0; the upper bound is frames itself, the end of the
    // media.
    return std::isfinite(f) ? int64_t(std::clamp(f, 0.0, double(frames))) : 0;
}

}  // namespace splicora::player::strip
