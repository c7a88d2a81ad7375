// The arrows-only spin control of the range rows (UpDown3, UpDown4): a
// minimum, a maximum, a value, the enabled state and a change event. The up
// arrow adds one, the down arrow takes one away, always within the range.
// The range is never inverted: a maximum below the minimum is raised to it.
// It takes the keyboard focus (the arrow keys step it, as the buttons do) and
// shows it with the style's focus frame drawn over the two buttons, as the
// style shows focus elsewhere (once the keyboard has moved it).
#pragma once

#include <QWidget>
#include <cstdint>

class QToolButton;

namespace splicora::window {

class SpinControl : public QWidget {
    Q_OBJECT
  public:
    explicit SpinControl(QWidget* parent = nullptr);

    int32_t minimum() const { return m_min; }
    int32_t maximum() const { return m_max; }
    int32_t value() const { return m_value; }

    // A value outside the range is clamped into it. Each setter raises
    // changed() when, and only when, the value ends up different.
    void setMinimum(int32_t min);
    void setMaximum(int32_t max);
    void setValue(int32_t value);

    void stepUp();
    void stepDown();

    QToolButton* upButton() const { return m_up; }
    QWidget* focusFrame() const { return m_focusFrame; }
    QToolButton* downButton() const { return m_down; }

  signals:
    void changed();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void store(int32_t value);

    QToolButton* m_up;
    QToolButton* m_down;
    QWidget* m_focusFrame;  // over the buttons, shown while the control has the focus
    int32_t m_min = 0;
    int32_t m_max = 10;
    int32_t m_value = 0;
};

}  // namespace splicora::window
