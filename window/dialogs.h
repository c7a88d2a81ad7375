// Thin wrappers over the modal file-open dialog and the message box, so that
// tests can answer them in advance instead of a user.
#pragma once

#include <QMessageBox>
#include <QString>
#include <optional>

class QWidget;

namespace splicora::window {

// The window's one file-open dialog (CommonDialog1). It keeps the name chosen
// last and offers it again the next time, whichever command shows it.
class FileDialog {
  public:
    static FileDialog& instance();

    // Shows a modal open dialog with a filter written as "description|patterns"
    // (patterns separated by ";"). Returns the chosen name, or nothing when the
    // user cancelled. A cancel never yields a name, not even the one offered.
    std::optional<QString> getOpenFileName(QWidget* parent, const QString& filter);

    // For tests: the next getOpenFileName() returns this name without showing
    // a dialog, or cancels.
    void setNextFileName(const QString& name);
    void setNextCancel();

    QString previousName() const { return m_previousName; }
    // What the last call asked for and offered (for tests).
    QString lastFilter() const { return m_lastFilter; }
    QString lastOfferedName() const { return m_lastOffered; }
    int callCount() const { return m_calls; }

  private:
    FileDialog() = default;

    QString m_previousName;
    QString m_lastFilter;
    QString m_lastOffered;
    int m_calls = 0;
    bool m_hasAnswer = false;
    bool m_answerCancel = false;
    QString m_answerName;
};

// The modal message boxes: a notice with an OK button and no icon, and a
// yes/no question.
class MessageBox {
  public:
    static MessageBox& instance();

    void information(QWidget* parent, const QString& title, const QString& text);
    // Yes and No, No the default (Enter and Escape answer No). True for Yes.
    bool question(QWidget* parent, const QString& title, const QString& text);

    // For tests: the next box is answered with this button at once, without
    // showing.
    void setNextAnswer(QMessageBox::StandardButton button);

    // What the last box showed (for tests).
    QString lastTitle() const { return m_lastTitle; }
    QString lastText() const { return m_lastText; }
    QMessageBox::Icon lastIcon() const { return m_lastIcon; }
    QMessageBox::StandardButtons lastButtons() const { return m_lastButtons; }
    QMessageBox::StandardButton lastDefault() const { return m_lastDefault; }
    int shownCount() const { return m_shown; }

  private:
    MessageBox() = default;

    // Records the box, then answers it with the scripted answer or shows it;
    // the default button, when there is one, also answers Escape.
    QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                     const QString& text, QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton);

    QString m_lastTitle;
    QString m_lastText;
    QMessageBox::Icon m_lastIcon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons m_lastButtons;
    QMessageBox::StandardButton m_lastDefault = QMessageBox::NoButton;
    int m_shown = 0;
    std::optional<QMessageBox::StandardButton> m_nextAnswer;
};

}  // namespace splicora::window
