#include "key_table.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace splicora::window {

KeyTable::KeyTable(QWidget* window) : QObject(window), m_window(window) {
    // On the application: the window's widgets include those made later
    // (menus, the player's strip), and a key goes first to whichever has
    // the focus.
    qApp->installEventFilter(this);
}

void KeyTable::add(QKeyCombination keys, Entry entry) {
    m_entries.insert(keys.toCombined(), std::move(entry));
}

bool KeyTable::textBoxHasFocus() {
    QWidget* w = QApplication::focusWidget();
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
           qobject_cast<QTextEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w);
}

bool KeyTable::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* target = static_cast<QWidget*>(watched);
    if (target != m_window && !m_window->isAncestorOf(target)) return false;
    if (textBoxHasFocus()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad's keys count as the main keyboard's.
    const QKeyCombination keys(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key()));
    const auto it = m_entries.constFind(keys.toCombined());
    if (it == m_entries.constEnd() || (it->available && !it->available())) return false;
    it->action();
    return true;
}

}  // namespace splicora::window
