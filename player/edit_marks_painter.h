// The edits shown on the seek bar: deleted stretches hatched, level changes
// shaded with their decibels (a fade as a ramp). Times are seconds.
#pragma once

#include <functional>
#include <vector>

class QPainter;
class QPalette;
class QRect;

namespace splicora::player {

struct EditMark {
    enum class Kind { Deleted, Gain, FadeIn, FadeOut };
    Kind kind = Kind::Deleted;
    double start = 0.0, end = 0.0;
    double db = 0.0;  // Gain
};

// Paints the marks over area; xAt gives a time's x on the bar.
void paintEditMarks(QPainter& p, const std::vector<EditMark>& marks, const QRect& area,
                    const std::function<int(double)>& xAt, const QPalette& palette);

}  // namespace splicora::player
