// The seek bar: the envelope, the tinted range and the edit marks drawn at
// any zoom, and the mouse, wheel and keys on it.
#include "player_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "overview.h"
#include "player_texts.h"

namespace splicora::player {

namespace {
constexpr int kMargin = 6;      // room for the playhead's marker at both ends
constexpr int kMarkerRoom = 5;  // the playhead's marker above the envelope
constexpr double kKeyStep = 5;  // seconds per arrow key
// A press on the playhead's marker (this close to it, in pixels) takes the
// playhead; a move this far from the press makes a drag a selection.
constexpr int kPlayheadGrip = 4;
constexpr int kDragDistance = 3;
// One notch of the wheel (angleDelta 120): Ctrl zooms by the square root of
// 2, and without Ctrl the view moves by an eighth of its width.
constexpr double kWheelNotch = 120.0;
constexpr double kPanPerNotch = 1.0 / 8;
// The player's limits, once a range is tinted: a band this high along the
// bottom edge.
constexpr int kLimitsBand = 3;
// A turned page keeps this much of the view before the playhead.
constexpr double kPageOverlap = 0.05;
// The envelope's scale: -48 dB at the middle line, 0 dB at the full height,
// so that quiet speech still shows.
constexpr double kEnvelopeFloorDb = -48.0;
constexpr uint8_t kNoPeak = EnvelopePeaks::kNoPeak;

// a and b mixed, weight of b from 0 to 1: an opaque colour, so that the
// envelope's edges stay crisp.
QColor mix(const QColor& a, const QColor& b, double weight) {
    auto m = [weight](int x, int y) { return int(std::lround(x + (y - x) * weight)); };
    return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()));
}
}  // namespace


SeekBar::SeekBar(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QString::fromUtf8(texts::kSeekBar));
    setMinimumHeight(18);
}

QSize SeekBar::sizeHint() const { return {300, 36}; }

void SeekBar::setLength(double seconds) {
    m_length = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
    update();
}

void SeekBar::setSelection(double startSeconds, double endSeconds) {
    m_selStart = startSeconds;
    m_selEnd = endSeconds;
    update();
}

void SeekBar::setRange(double startSeconds, double endSeconds) {
    m_rangeSet = std::isfinite(startSeconds) && std::isfinite(endSeconds);
    m_rangeStart = startSeconds;
    m_rangeEnd = endSeconds;
    update();
}

void SeekBar::setPosition(double seconds) {
    if (isDragging()) return;
    if (!std::isfinite(seconds)) seconds = 0.0;
    const int before = xAt(m_position);
    const QRect g = grooveRect();
    const bool wasShown = before >= g.left() && before <= g.right();
    m_position = seconds;
    // Zoomed in, a playhead that leaves the view (playing on past its right
    // edge, or moved by a key) turns the page: it comes back near the left.
    const int after = xAt(m_position);
    if (zoomable() && wasShown && (after < g.left() || after > g.right())) {
        const double frame = m_position / m_length * double(m_envFrames);
        setView({frame - m_view.span * kPageOverlap, m_view.span});
    }
    if (xAt(m_position) != before) update();
}

void SeekBar::clearEnvelope() {
    m_envPeaks.clear();
    m_envFrames = 0;
    m_envFramesFixed = false;
    m_view = {};
    m_rangeSet = false;
    update();
}

void SeekBar::setEnvelopeFrameCount(int64_t frames, bool fixed) {
    if (m_envFramesFixed && !fixed) return;
    const int64_t count = std::clamp<int64_t>(frames, 0, EnvelopePeaks::kMaxFrames);
    m_envFramesFixed = fixed;
    if (count == m_envFrames) return;
    m_envFrames = count;
    m_view = strip::wholeView(m_envFrames);
    update();
}

void SeekBar::addEnvelopePeaks(int64_t firstFrame, const QByteArray& peaks) {
    m_envPeaks.add(firstFrame, reinterpret_cast<const uint8_t*>(peaks.constData()), peaks.size());
    update();
}

void SeekBar::zoomAtPlayhead(double factor) {
    if (!zoomable()) return;
    const double anchor = m_position / m_length * double(m_envFrames);
    setView(strip::zoomAround(m_view, anchor, factor, m_envFrames, deviceColumns()));
}

void SeekBar::showWholeMedia() {
    if (zoomable()) setView(strip::wholeView(m_envFrames));
}

void SeekBar::setView(strip::View v) {
    v = strip::clampView(v, m_envFrames, deviceColumns());
    if (v.first == m_view.first && v.span == m_view.span) return;
    m_view = v;
    update();
}

QRect SeekBar::grooveRect() const {
    const int h = 6;
    return {kMargin, (height() - h) / 2, std::max(1, width() - 2 * kMargin), h};
}

// The envelope's area: the groove's width, the height below the marker.
QRect SeekBar::envelopeRect() const {
    const QRect g = grooveRect();
    return {g.left(), kMarkerRoom + 1, g.width(), std::max(2, height() - kMarkerRoom - 2)};
}

int SeekBar::deviceColumns() const {
    return int(std::lround(grooveRect().width() * devicePixelRatioF()));
}

double SeekBar::fractionAt(double x) const {
    const QRect g = grooveRect();
    const double column = std::clamp(x - g.left(), 0.0, double(g.width()));
    if (!zoomable()) return column / g.width();
    return std::clamp(strip::frameAt(m_view, column, g.width()) / double(m_envFrames), 0.0, 1.0);
}

double SeekBar::secondsAt(int x) const { return fractionAt(x) * m_length; }

// Where a time lies across the bar; outside the groove when it lies outside
// the zoomed view.
double SeekBar::xAtExact(double seconds) const {
    const QRect g = grooveRect();
    if (m_length <= 0) return g.left();
    const double f = std::clamp(seconds / m_length, 0.0, 1.0);
    if (!zoomable()) return g.left() + f * g.width();
    const double c = strip::columnOf(m_view, f * double(m_envFrames), g.width());
    return g.left() + std::clamp(c, -1.0e6, 1.0e6);
}

int SeekBar::xAt(double seconds) const { return int(std::lround(xAtExact(seconds))); }

void SeekBar::resizeEvent(QResizeEvent*) { setView(m_view); }

// Each device pixel column as a bar symmetric about the middle line, its
// half-height the loudest peak of the column's frames on the -48..0 dB
// scale; silence keeps just the middle line. Drawn in device pixels, so it
// stays crisp at any scale; inside the tinted span in the highlighted text's
// colour.
void SeekBar::paintEnvelope(QPainter& p, qreal dpr) {
    const QRect area = envelopeRect();
    const int columns = int(std::lround(area.width() * dpr));
    const int top = int(std::lround(area.top() * dpr));
    const int half = int(std::lround(area.height() * dpr)) / 2;
    const int mid = top + half;
    if (columns <= 0 || m_envFrames <= 0) return;
    const strip::View view = zoomable() ? m_view : strip::wholeView(m_envFrames);
    const QPalette& pal = palette();
    const QColor outside = mix(pal.color(QPalette::Window), pal.color(QPalette::WindowText), 0.6);
    const QColor inside = pal.color(QPalette::HighlightedText);
    const int left = int(std::lround(area.left() * dpr));
    // The tinted span in device pixels: the range once set, else the
    // player's limits; a selection being dragged instead of either.
    double from = m_rangeSet ? m_rangeStart : std::max(0.0, m_selStart);
    double to = m_rangeSet ? m_rangeEnd : std::min(m_selEnd, m_length);
    int selFrom = int(std::lround(xAtExact(from) * dpr));
    int selTo = int(std::lround(xAtExact(to) * dpr));
    if (m_drag == Drag::Select) {
        selFrom = int(std::lround(std::min(m_pressX, m_dragX) * dpr));
        selTo = int(std::lround(std::max(m_pressX, m_dragX) * dpr));
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.scale(1 / dpr, 1 / dpr);
    for (int c = 0; c < columns; ++c) {
        const strip::Span s = strip::columnSpan(view, c, columns, m_envFrames);
        const uint8_t v = m_envPeaks.loudest(s.first, s.end);
        if (v == kNoPeak) continue;
        const double db = overview::peakDb(v);
        const double f = std::clamp((db - kEnvelopeFloorDb) / -kEnvelopeFloorDb, 0.0, 1.0);
        const int h = int(std::lround(f * (half - 1)));
        const int x = left + c;
        p.fillRect(x, mid - h, 1, 2 * h + 1, x >= selFrom && x < selTo ? inside : outside);
    }
    p.restore();
}

void SeekBar::setEditMarks(std::vector<EditMark> marks) {
    m_editMarks = std::move(marks);
    update();
}

// A span of the media tinted over the envelope's area, cut to the groove.
void SeekBar::paintTint(QPainter& p, double from, double to, const QColor& colour) {
    const QRect area = envelopeRect();
    const int x1 = std::max(area.left(), xAt(from));
    const int x2 = std::min(area.left() + area.width(), xAt(to));
    if (x2 > x1) p.fillRect(QRect(x1, area.top(), x2 - x1, area.height()), colour);
}

void SeekBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    const QRect g = grooveRect();
    p.fillRect(g, pal.color(QPalette::Mid));
    if (m_length > 0) {
        // The player's limits: a start below 0 means no lower limit, an end
        // past the length stops at the end of the media.
        const double limitFrom = std::max(0.0, m_selStart);
        const double limitTo = std::min(m_selEnd, m_length);
        const QColor highlight = pal.color(QPalette::Highlight);
        if (m_drag == Drag::Select) {
            const int x1 = std::min(m_pressX, m_dragX);
            const QRect area = envelopeRect();
            p.fillRect(QRect(x1, area.top(), std::abs(m_dragX - m_pressX), area.height()),
                       highlight);
        } else if (m_rangeSet) {
            paintTint(p, m_rangeStart, m_rangeEnd, highlight);
        } else {
            paintTint(p, limitFrom, limitTo, highlight);
        }
        paintEnvelope(p, p.device()->devicePixelRatioF());
        paintEditMarks(
            p, m_editMarks, envelopeRect(), [this](double s) { return xAt(s); }, pal);
        if (m_rangeSet && (limitFrom > 0.0 || limitTo < m_length)) {
            const int x1 = std::max(g.left(), xAt(limitFrom));
            const int x2 = std::min(g.left() + g.width(), xAt(limitTo));
            if (x2 > x1)
                p.fillRect(QRect(x1, height() - kLimitsBand, x2 - x1, kLimitsBand), highlight);
        }
        // The playhead: a line across the bar with a small marker on top,
        // when it lies in the view.
        const int x = xAt(m_position);
        if (x >= g.left() && x <= g.left() + g.width()) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(pal.color(QPalette::WindowText), 2));
            p.drawLine(x, 1, x, height() - 2);
            p.setBrush(pal.color(QPalette::WindowText));
            const QPointF tri[3] = {{x - 4.0, 0.0}, {x + 4.0, 0.0}, {double(x), 5.0}};
            p.drawPolygon(tri, 3);
        }
    }
    if (hasFocus()) {
        p.setPen(QPen(pal.color(QPalette::Highlight), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// A press seeks at once (the player follows while it is stopped), as a
// click does; on the playhead's marker it takes the playhead along.
void SeekBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_length <= 0) return;
    const int x = int(event->position().x());
    const bool onMarker =
        event->position().y() <= kMarkerRoom && std::abs(x - xAt(m_position)) <= kPlayheadGrip;
    m_drag = onMarker ? Drag::Scrub : Drag::Pending;
    m_pressX = m_dragX = x;
    m_position = secondsAt(x);
    update();
    emit seekRequested(m_position, false);
}

void SeekBar::mouseMoveEvent(QMouseEvent* event) {
    if (m_drag == Drag::None) return;
    const QRect g = grooveRect();
    const int x = std::clamp(int(event->position().x()), g.left(), g.left() + g.width());
    if (m_drag == Drag::Pending && std::abs(x - m_pressX) >= kDragDistance) m_drag = Drag::Select;
    if (m_drag == Drag::Select) {
        m_dragX = x;
        update();
        return;
    }
    const double s = secondsAt(x);
    if (s == m_position) return;
    m_position = s;
    update();
    emit seekRequested(m_position, false);
}

void SeekBar::mouseReleaseEvent(QMouseEvent* event) {
    if (m_drag == Drag::None || event->button() != Qt::LeftButton) return;
    const Drag drag = m_drag;
    m_drag = Drag::None;
    const int x = int(event->position().x());
    if (drag == Drag::Pending && std::abs(x - m_pressX) >= kDragDistance) {
        m_dragX = x;  // a press and a release with no move between
    } else if (drag == Drag::Pending || drag == Drag::Scrub) {
        m_position = secondsAt(x);
        update();
        emit seekRequested(m_position, true);
        return;
    }
    update();
    if (m_envFrames <= 0) return;
    const QRect g = grooveRect();
    const strip::View view = zoomable() ? m_view : strip::wholeView(m_envFrames);
    auto frameAt = [&](int px) {
        const double column = std::clamp(double(px - g.left()), 0.0, double(g.width()));
        return strip::wholeFrameAt(view, column, g.width(), m_envFrames);
    };
    const int64_t a = frameAt(m_pressX);
    const int64_t b = frameAt(x);
    emit framesSelected(std::min(a, b), std::max(a, b));
}

void SeekBar::keyPressEvent(QKeyEvent* event) {
    if (m_length <= 0) return QWidget::keyPressEvent(event);
    double s;
    switch (event->key()) {
        case Qt::Key_Left:
            s = m_position - kKeyStep;
            break;
        case Qt::Key_Right:
            s = m_position + kKeyStep;
            break;
        case Qt::Key_Home:
            s = 0;
            break;
        case Qt::Key_End:
            s = m_length;
            break;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            return zoomAtPlayhead(kZoomStep);
        case Qt::Key_Minus:
            return zoomAtPlayhead(1 / kZoomStep);
        case Qt::Key_0:
            return showWholeMedia();
        default:
            return QWidget::keyPressEvent(event);
    }
    m_position = std::clamp(s, 0.0, m_length);
    update();
    emit seekRequested(m_position, true);
}

// Ctrl+wheel zooms around the frame under the mouse; the wheel alone moves
// the zoomed view along the media.
void SeekBar::wheelEvent(QWheelEvent* event) {
    if (!zoomable()) return event->ignore();
    const QRect g = grooveRect();
    const QPoint delta = event->angleDelta();
    const double notches = (delta.y() != 0 ? delta.y() : delta.x()) / kWheelNotch;
    if (event->modifiers() & Qt::ControlModifier) {
        const double column = std::clamp(event->position().x() - g.left(), 0.0, double(g.width()));
        const double anchor = strip::frameAt(m_view, column, g.width());
        setView(strip::zoomAround(m_view, anchor, std::pow(2.0, notches / 2), m_envFrames,
                                  deviceColumns()));
    } else {
        setView(strip::panBy(m_view, -notches * kPanPerNotch * m_view.span, m_envFrames,
                             deviceColumns()));
    }
    event->accept();
}

}  // namespace splicora::player
