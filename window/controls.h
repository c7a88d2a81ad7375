// Small control kinds the window needs beyond the stock widgets: a text box
// that takes drops of any data, a watcher that refuses drops everywhere else,
// a label with a click event, a one-line label whose text always fits, and a
// check box whose value is 0 (unticked), 1 (ticked) or 2 (greyed); and
// captions fitted to their controls.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

class QMimeData;

namespace splicora::window {

// Accepts a drop of any kind of data and hands it over instead of inserting
// it as text.
class DropLineEdit : public QLineEdit {
    Q_OBJECT
  public:
    using QLineEdit::QLineEdit;

  signals:
    void dropped(const QMimeData* data);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// Refuses every drag and drop on the widgets it watches, whatever they would
// do with the data themselves (a text pane would paste a dropped file's
// address).
class DropRefuser : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // Watches widget and every widget inside it.
    void watch(QWidget* widget);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class ClickLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A label kept to one line: a text wider than the label is drawn a font step
// smaller, down to kSmallestPointSize, and cut short with "…" only when even
// that does not fit.
class OneLineLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

    static constexpr double kSmallestPointSize = 6.0;

    // The font and the text the label draws.
    QFont shownFont() const;
    QString shownText() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// Values: 0 unticked, 1 ticked, 2 greyed. A click by the user ticks or unticks;
// only the program greys it.
class CheckBox : public QCheckBox {
    Q_OBJECT
  public:
    using QCheckBox::QCheckBox;

    int value() const;
    // False, and nothing changed, for any value but 0, 1 and 2.
    bool setValue(int value);

  protected:
    void nextCheckState() override;
};

// Whether a check box's, button's, label's or frame's caption fits the room
// the control gives it (on one line where it holds one); true for a control
// without a caption. A last line end shows nothing and is not counted.
bool captionFits(const QWidget* control);
// A control whose caption does not fit the size it was given gets its font a
// half point smaller at a time until it does (down to 6 points).
void fitCaption(QWidget* control);

}  // namespace splicora::window
