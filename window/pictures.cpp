/*
 * Draws the button pictures and the window's icon with QPainter in unit coordinates. render()
 * paints one drawing into pixmaps at 1x, 2x and 3x, each marked with its device pixel ratio, so
 * the icon holds one pixmap for each screen density. draw() picks the helpers for each Picture.
 * The helpers fill shapes with no pen, which render() sets and strip() restores after drawing its
 * outline.
 */
#include "pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <functional>

namespace splicora::window::pictures {

namespace {

// Colours of the classic 16-colour palette.
const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);
const QColor kGrey(128, 128, 128);
const QColor kNavy(0, 0, 128);
const QColor kWhite(255, 255, 255);

using Painter = std::function<void(QPainter&)>;

// Renders the drawing at 1x, 2x and 3x into one icon.
QIcon render(int units, const Painter& draw) {
    QIcon result;
    for (int scale : {1, 2, 3}) {
        // Pixels per side are units times scale: a 16-unit picture at 3x is 48 by 48 pixels, shown
        // at 16 logical units.
        QPixmap pixmap(units * scale, units * scale);
        pixmap.fill(Qt::transparent);
        {
            // The painter lives in this inner scope, so it has ended before the pixmap gets its
            // ratio and goes into the icon.
            QPainter p(&pixmap);
            // At 1x edges are not blended, so half-unit coordinates land on whole pixels instead
            // of greying a row.
            p.setRenderHint(QPainter::Antialiasing, scale > 1);
            p.scale(scale, scale);
            p.setPen(Qt::NoPen);
            draw(p);
        }
        pixmap.setDevicePixelRatio(scale);
        result.addPixmap(pixmap);
    }
    return result;
}

void bar(QPainter& p, qreal x, qreal w = 2, const QColor& c = kBlack) {
    // Rows 3 to 13, the same height as triangleRight, so bars and triangles line up.
    p.fillRect(QRectF(x, 3, w, 10), c);
}

// A right-pointing triangle from x0 to x1, 10 units high.
void triangleRight(QPainter& p, qreal x0, qreal x1, const QColor& c = kBlack) {
    p.setBrush(c);
    p.drawPolygon(QPolygonF({QPointF(x0, 3), QPointF(x0, 13), QPointF(x1, 8)}));
}

// A small triangle with its base at x0 and its tip at x1 (either side).
void pointer(QPainter& p, qreal x0, qreal x1, const QColor& c) {
    p.setBrush(c);
    p.drawPolygon(QPolygonF({QPointF(x0, 5), QPointF(x0, 11), QPointF(x1, 8)}));
}

// A red figure 3 in the box from x to x + 4, rows 4 to 12, drawn as strokes.
void figureThree(QPainter& p, qreal x) {
    p.fillRect(QRectF(x, 4, 4, 1.5), kRed);
    p.fillRect(QRectF(x + 1, 7.5, 3, 1.5), kRed);
    p.fillRect(QRectF(x, 11, 4, 1.5), kRed);
    p.fillRect(QRectF(x + 2.5, 4, 1.5, 8.5), kRed);
}

// The strip of the cut buttons: green ends, red middle.
void strip(QPainter& p, qreal y) {
    p.fillRect(QRectF(2, y, 8, 6), kGreen);
    p.fillRect(QRectF(10, y, 12, 6), kRed);
    p.fillRect(QRectF(22, y, 8, 6), kGreen);
    // A 1-unit pen on a rectangle inset by half a unit puts the outline just inside the filled
    // area, from 2 to 30 across and from y to y plus 6 down.
    p.setPen(QPen(kBlack, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2.5, y + 0.5, 27, 5));
    p.setPen(Qt::NoPen);
}

void arrowDown(QPainter& p, qreal top, qreal bottom) {
    // The shaft stops at bottom minus 7 and the head starts at bottom minus 8, so the two overlap
    // by a unit: Extract's shaft runs from 9 to 23 and its head from 22 to 30.
    p.fillRect(QRectF(14, top, 4, bottom - top - 7), kRed);
    p.setBrush(kRed);
    p.drawPolygon(
        QPolygonF({QPointF(8, bottom - 8), QPointF(24, bottom - 8), QPointF(16, bottom)}));
}

void arrowUp(QPainter& p, qreal top, qreal bottom) {
    // The head spans top to top plus 8, and the shaft starts one unit above the head's base; for
    // Replace the shaft ends at 23, where the strip begins.
    p.fillRect(QRectF(14, top + 7, 4, bottom - top - 7), kRed);
    p.setBrush(kRed);
    p.drawPolygon(QPolygonF({QPointF(16, top), QPointF(8, top + 8), QPointF(24, top + 8)}));
}

void draw(Picture picture, QPainter& p) {
    switch (picture) {
        case Picture::PlayFromStart:
            bar(p, 3);
            triangleRight(p, 6, 13);
            break;
        case Picture::Stop:
            p.fillRect(QRectF(4, 4, 8, 8), kBlack);
            break;
        case Picture::PlayRange:
            bar(p, 1);
            triangleRight(p, 4.5, 11.5);
            bar(p, 13);
            break;
        case Picture::PlayBeforeEnd:
            triangleRight(p, 1, 7);
            bar(p, 7.5);
            figureThree(p, 11);
            break;
        case Picture::PlayAfterEnd:
            bar(p, 1, 1);
            bar(p, 3, 1);
            triangleRight(p, 5, 10.5);
            figureThree(p, 11.5);
            break;
        case Picture::LiftLimits:
            bar(p, 0);
            bar(p, 14);
            p.fillRect(QRectF(6, 4, 1, 8), kGrey);
            p.fillRect(QRectF(9, 4, 1, 8), kGrey);
            // Base at 6 and tip at 3, so the left pointer points outward, as does the right one
            // from 10 to 13.
            pointer(p, 6, 3, kGrey);
            pointer(p, 10, 13, kGrey);
            break;
        case Picture::Extract:
            strip(p, 3);
            arrowDown(p, 9, 30);
            break;
        case Picture::Replace:
            strip(p, 23);
            arrowUp(p, 2, 23);
            break;
    }
}

}  // namespace

int logicalSize(Picture picture) {
    // 32 for the two pictures whose drawings span 32 units.
    return picture == Picture::Extract || picture == Picture::Replace ? 32 : 16;
}

QIcon icon(Picture picture) {
    return render(logicalSize(picture), [picture](QPainter& p) { draw(picture, p); });
}

QIcon windowIcon() {
    return render(32, [](QPainter& p) {
        p.fillRect(QRectF(0, 0, 32, 32), kNavy);
        p.fillRect(QRectF(2, 2, 28, 28), kWhite);
        // a row of frames, the middle ones marked red for the cut
        for (int i = 0; i < 6; ++i) {
            const QColor c = (i == 2 || i == 3) ? kRed : kGreen;
            // Six frames at x = 4, 8, … 24, each 3 wide, so the last one ends at 27, inside the
            // 2-unit border.
            p.fillRect(QRectF(4 + i * 4, 6, 3, 8), c);
        }
        p.setBrush(kBlack);
        p.drawPolygon(QPolygonF({QPointF(11, 18), QPointF(11, 28), QPointF(20, 23)}));
    });
}

}  // namespace splicora::window::pictures
