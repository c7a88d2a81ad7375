// The window's keyboard shortcuts: a table of keys and what each does. A key
// pressed anywhere in the window acts when no text box has the focus (a
// text box keeps its keys for typing); a key not in the table, or whose
// action is not available, takes its ordinary effect.
#pragma once

#include <QHash>
#include <QKeyCombination>
#include <QObject>
#include <functional>

class QWidget;

namespace splicora::window {

class KeyTable : public QObject {
    Q_OBJECT
  public:
    // Watches the key presses of window and of every widget inside it.
    explicit KeyTable(QWidget* window);

    // An action, and whether it may run now (false: the key goes on to
    // the focused control as if it were not in the table).
    struct Entry {
        std::function<void()> action;
        std::function<bool()> available;
    };
    void add(QKeyCombination keys, Entry entry);

    // True when the focused widget is one that types text.
    static bool textBoxHasFocus();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* m_window;
    QHash<int, Entry> m_entries;  // by QKeyCombination::toCombined()
};

}  // namespace splicora::window
