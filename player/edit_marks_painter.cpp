/*
 * Paints each edit mark as a full-height band from xAt(start) to xAt(end) over area. The kind
 * picks the drawing: a diagonal hatch for a deletion, a tint with its decibel label for a gain, or
 * a filled triangle for a fade. The painter's state is saved first and restored at the end, so the
 * caller's clip, pen and brush are left as they were.
 */
#include "edit_marks_painter.h"

#include <QPainter>
#include <QPalette>
#include <QPolygon>
#include <QRect>
#include <algorithm>

namespace splicora::player {

namespace {

// One decimal place, with a plus sign only above zero: 3 gives "+3.0 dB", -6 gives "-6.0 dB", 0
// gives "0.0 dB".
QString dbText(double db) {
    return (db > 0 ? QStringLiteral("+") : QString()) + QString::number(db, 'f', 1) +
           QStringLiteral(" dB");
}

}  // namespace

void paintEditMarks(QPainter& p, const std::vector<EditMark>& marks, const QRect& area,
                    const std::function<int(double)>& xAt, const QPalette& palette) {
    p.save();
    p.setClipRect(area);  // a zoomed view shows part of the media
    for (const EditMark& m : marks) {
        const int x1 = xAt(m.start);
        // The band is at least one pixel wide, even when end maps left of start.
        const int x2 = std::max(xAt(m.end), x1 + 1);  // a short edit stays visible
        const QRect r(x1, area.top(), x2 - x1, area.height());
        QColor shade = palette.color(QPalette::Text);
        switch (m.kind) {
            case EditMark::Kind::Deleted:
                shade.setAlpha(150);
                p.fillRect(r, QBrush(shade, Qt::BDiagPattern));
                break;
            case EditMark::Kind::Gain: {
                // Amber for a boost or zero change, blue for a cut, both translucent so the bar
                // shows through.
                QColor tint = m.db >= 0 ? QColor(230, 140, 20) : QColor(40, 110, 220);
                tint.setAlpha(70);
                p.fillRect(r, tint);
                p.setPen(palette.color(QPalette::Text));
                p.drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, dbText(m.db));
                break;
            }
            case EditMark::Kind::FadeIn:
            case EditMark::Kind::FadeOut: {
                shade.setAlpha(60);
                const bool in = m.kind == EditMark::Kind::FadeIn;
                // The filled part lies below the ramp: a fade in rises from bottom-left to
                // top-right, a fade out falls from top-left to bottom-right.
                const QPolygon ramp({QPoint(x1, in ? r.bottom() : r.top()),
                                     QPoint(x2, in ? r.top() : r.bottom()),
                                     QPoint(in ? x2 : x1, r.bottom())});
                // No outline, so only the translucent fill is drawn.
                p.setPen(Qt::NoPen);
                p.setBrush(shade);
                p.drawPolygon(ramp);
                break;
            }
        }
    }
    p.restore();
}

}  // namespace splicora::player
