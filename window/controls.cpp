#include "controls.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>

namespace splicora::window {

void DropLineEdit::dragEnterEvent(QDragEnterEvent* event) { event->acceptProposedAction(); }

void DropLineEdit::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void DropLineEdit::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    emit dropped(event->mimeData());
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    QLabel::mouseReleaseEvent(event);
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
