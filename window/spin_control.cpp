/*
 * An arrows-only spin control: two stacked tool buttons step an integer value within a minimum and
 * maximum, and a click-through overlay draws the style's focus frame while the control has the
 * focus. The buttons, the arrow keys and every setter all go through store. store clamps the value
 * and emits changed() only when the value really changes.
 */
#include "spin_control.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QToolButton>
#include <algorithm>

namespace splicora::window {

namespace {

// Draws the style's focus frame along its edges and lets the mouse through.
class FocusFrame : public QWidget {
  public:
    explicit FocusFrame(QWidget* parent) : QWidget(parent) {
        // The mouse passes through to the buttons beneath, and the frame never takes the focus
        // from the control.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect();
        option.backgroundColor = palette().color(QPalette::Button);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
};

}  // namespace

SpinControl::SpinControl(QWidget* parent) : QWidget(parent) {
    m_up = new QToolButton(this);
    m_up->setObjectName(QStringLiteral("up"));
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setObjectName(QStringLiteral("down"));
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {m_up, m_down}) {
        b->setAutoRepeat(true);
        // Buttons without focus leave the focus on the control when clicked. Auto-repeat keeps
        // stepping while a button is held.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(false);
    }
    m_focusFrame = new FocusFrame(this);
    m_focusFrame->hide();
    connect(m_up, &QToolButton::clicked, this, &SpinControl::stepUp);
    connect(m_down, &QToolButton::clicked, this, &SpinControl::stepDown);
    setFocusPolicy(Qt::StrongFocus);
}

void SpinControl::resizeEvent(QResizeEvent*) {
    // An odd height gives the extra pixel to the down button: height 21 gives up 10 and down 11.
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
    m_focusFrame->setGeometry(rect());
}

void SpinControl::focusInEvent(QFocusEvent* event) {
    m_focusFrame->show();
    // raise keeps the frame above both buttons in the stacking order, so its drawing is not
    // hidden.
    m_focusFrame->raise();
    QWidget::focusInEvent(event);
}

void SpinControl::focusOutEvent(QFocusEvent* event) {
    m_focusFrame->hide();
    QWidget::focusOutEvent(event);
}

void SpinControl::store(int32_t value) {
    // std::clamp requires m_min <= m_max, which both setters maintain. Example: with a range of
    // 0..10, a value of 15 is stored as 10.
    const int32_t clamped = std::clamp(value, m_min, m_max);
    if (clamped == m_value) return;
    m_value = clamped;
    emit changed();
}

void SpinControl::setMinimum(int32_t min) {
    m_min = min;
    // A minimum above the maximum pulls the maximum up to it: min 12 with max 10 gives 12..12. The
    // current value is then re-clamped.
    m_max = std::max(m_max, m_min);
    store(m_value);
}

void SpinControl::setMaximum(int32_t max) {
    m_max = std::max(max, m_min);
    store(m_value);
}

void SpinControl::setValue(int32_t value) { store(value); }

void SpinControl::stepUp() {
    // The guard keeps m_value + 1 from overflowing at the int32 limit. At the maximum nothing is
    // stored, so no signal fires.
    if (m_value < m_max) store(m_value + 1);
}

void SpinControl::stepDown() {
    if (m_value > m_min) store(m_value - 1);
}

void SpinControl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up) {
        stepUp();
    } else if (event->key() == Qt::Key_Down) {
        stepDown();
    } else {
        // Other keys go to QWidget's handler, which passes them on as usual.
        QWidget::keyPressEvent(event);
    }
}

}  // namespace splicora::window
