/*
 * Implements the window's small control kinds. A line edit accepts any drag and passes the dropped
 * data on through its dropped signal, and an event filter swallows drag and drop events on a
 * widget tree. A label signals a left click released inside it, another label shrinks and then
 * elides its text to stay on one line, and a check box maps its three states to 0, 1 and 2. The
 * caption helpers find each control's caption and the rectangle its style gives it, then measure
 * the text in a font to see whether it fits.
 */
#include "controls.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace splicora::window {

// The proposed action is accepted on enter and on each move whatever the data's format, which is
// what lets the drop reach dropEvent.
void DropLineEdit::dragEnterEvent(QDragEnterEvent* event) { event->acceptProposedAction(); }

void DropLineEdit::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void DropLineEdit::dropEvent(QDropEvent* event) {
    // The base handler is not called, so nothing is inserted into the text and the data only goes
    // out through dropped.
    event->acceptProposedAction();
    emit dropped(event->mimeData());
}

// Only the widget and the children it has at the time of the call are covered; a child added later
// is neither filtered nor kept from accepting drops.
void DropRefuser::watch(QWidget* widget) {
    widget->setAcceptDrops(false);
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        child->setAcceptDrops(false);
        child->installEventFilter(this);
    }
}

// Ignoring the event and returning true stops it before the watched widget sees it, so the drag
// shows as refused; other events go on to the default filter.
bool DropRefuser::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            event->ignore();
            return true;
        default:
            return QObject::eventFilter(watched, event);
    }
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A click counts only when the left button is released inside the label, so moving off before
    // release cancels it; the base handler runs either way.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    QLabel::mouseReleaseEvent(event);
}

// Lowers the point size half a point at a time while the text is wider than the contents
// rectangle, never below kSmallestPointSize. For example, a 9-point font tries 8.5, 8 and so on,
// and stops at the first size that fits or at 6.
QFont OneLineLabel::shownFont() const {
    const int room = contentsRect().width();
    QFont f = font();
    while (QFontMetrics(f).horizontalAdvance(text()) > room &&
           f.pointSizeF() - 0.5 >= kSmallestPointSize) {
        f.setPointSizeF(f.pointSizeF() - 0.5);
    }
    return f;
}

// Eliding uses the shrunk font, so an ellipsis appears only when the text is still too wide at the
// smallest size.
QString OneLineLabel::shownText() const {
    return QFontMetrics(shownFont()).elidedText(text(), Qt::ElideRight, contentsRect().width());
}

// Drawn here rather than by QLabel so that the shrunk font and elided text are used; the frame
// goes first, and the text is forced onto one line.
void OneLineLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    painter.setFont(shownFont());
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextSingleLine,
                          palette(), isEnabled(), shownText(), foregroundRole());
}

int CheckBox::value() const {
    switch (checkState()) {
        case Qt::Unchecked:
            return 0;
        case Qt::Checked:
            return 1;
        case Qt::PartiallyChecked:
            return 2;
    }
    return 0;
}

bool CheckBox::setValue(int value) {
    switch (value) {
        case 0:
            setCheckState(Qt::Unchecked);
            return true;
        case 1:
            setCheckState(Qt::Checked);
            return true;
        case 2:
            setCheckState(Qt::PartiallyChecked);  // makes the box three-state
            return true;
        default:
            return false;
    }
}

// A user click always ends on ticked or unticked: a greyed box becomes ticked, and tristate is
// switched off so clicks never bring the grey back.
void CheckBox::nextCheckState() {
    const bool tick = checkState() != Qt::Checked;
    setTristate(false);
    setCheckState(tick ? Qt::Checked : Qt::Unchecked);
}

namespace {

struct CaptionRoom {
    QString text;
    QRect room;
    int flags = Qt::TextSingleLine;
};

// Check boxes and push buttons take their room from the style's contents rectangle for an option
// built from the control, a label from its contents rectangle (wrapping when the label wraps), a
// group box from its width less 8 and one line of its font. Other widgets give an empty text,
// which callers treat as fitting.
CaptionRoom captionRoom(const QWidget* w) {
    CaptionRoom c;
    if (const auto* box = qobject_cast<const QCheckBox*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(box);
        opt.text = c.text = box->text();
        c.room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box);
    } else if (const auto* button = qobject_cast<const QPushButton*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = c.text = button->text();
        c.room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
    } else if (const auto* label = qobject_cast<const QLabel*>(w)) {
        c.text = label->text();
        c.room = label->contentsRect();
        if (label->wordWrap()) c.flags = Qt::TextWordWrap;
    } else if (const auto* frame = qobject_cast<const QGroupBox*>(w)) {
        // The frames' title starts 6 pixels in, with a pixel on each side.
        c.text = frame->title();
        c.room = QRect(0, 0, frame->width() - 8, QFontMetrics(frame->font()).height());
    }
    while (c.text.endsWith(u'\n')) c.text.chop(1);
    return c;
}

// Lays the text out in a box the size of the room with the room's flags, then compares the needed
// rectangle with the room in both width and height.
bool fitsIn(const CaptionRoom& c, const QFont& font) {
    const QRect need =
        QFontMetrics(font).boundingRect(QRect(QPoint(0, 0), c.room.size()), c.flags, c.text);
    return need.width() <= c.room.width() && need.height() <= c.room.height();
}

}  // namespace

bool captionFits(const QWidget* control) {
    const CaptionRoom c = captionRoom(control);
    return c.text.isEmpty() || fitsIn(c, control->font());
}

// An already fitting caption returns before any font is set. Otherwise the size drops by half a
// point while the caption does not fit and is above 6, and the result is set even when 6 points
// still does not fit; for example, failing at 8 and 7.5 but fitting at 7 ends at 7.
void fitCaption(QWidget* control) {
    const CaptionRoom c = captionRoom(control);
    if (c.text.isEmpty() || fitsIn(c, control->font())) return;
    QFont font = control->font();
    while (!fitsIn(c, font) && font.pointSizeF() > 6.0) font.setPointSizeF(font.pointSizeF() - 0.5);
    control->setFont(font);
}

}  // namespace splicora::window
