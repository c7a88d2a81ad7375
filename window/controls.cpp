#include "controls.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace splicora::window {

void DropLineEdit::dragEnterEvent(QDragEnterEvent* event) { event->acceptProposedAction(); }

void DropLineEdit::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void DropLineEdit::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    emit dropped(event->mimeData());
}

void DropRefuser::watch(QWidget* widget) {
    widget->setAcceptDrops(false);
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        child->setAcceptDrops(false);
        child->installEventFilter(this);
    }
}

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
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    QLabel::mouseReleaseEvent(event);
}

QFont OneLineLabel::shownFont() const {
    const int room = contentsRect().width();
    QFont f = font();
    while (QFontMetrics(f).horizontalAdvance(text()) > room &&
           f.pointSizeF() - 0.5 >= kSmallestPointSize) {
        f.setPointSizeF(f.pointSizeF() - 0.5);
    }
    return f;
}

QString OneLineLabel::shownText() const {
    return QFontMetrics(shownFont()).elidedText(text(), Qt::ElideRight, contentsRect().width());
}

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

void CheckBox::nextCheckState() {
    const bool tick = checkState() != Qt::Checked;
    setTristate(false);
    setCheckState(tick ? Qt::Checked : Qt::Unchecked);
}

}  // namespace splicora::window
