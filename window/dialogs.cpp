#include "dialogs.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>

namespace splicora::window {

namespace {

// "(*.mp2;*.mp3;*.mpa)|*.mp2;*.mp3;*.mpa" becomes the one Qt filter entry
// "(*.mp2;*.mp3;*.mpa) (*.mp2 *.mp3 *.mpa)"; the dialog shows only the
// description part.
QString qtFilter(const QString& filter) {
    const qsizetype bar = filter.indexOf(u'|');
    if (bar < 0) return filter;
    QString patterns = filter.mid(bar + 1);
    patterns.replace(u';', u' ');
    return filter.left(bar) + QStringLiteral(" (") + patterns + u')';
}

// Enter in the dialog's name box takes the typed name as it stands, also
// while the completer's list is up or the dialog keeps its Open button
// disabled: a typed name passes unchecked. A typed folder is still opened in
// the dialog, and an empty box is left to the dialog.
class TypedNameTaker : public QObject {
  public:
    TypedNameTaker(QFileDialog& dialog, QLineEdit& edit) : m_dialog(dialog), m_edit(edit) {
        m_edit.installEventFilter(this);
        if (QCompleter* completer = m_edit.completer())
            completer->popup()->installEventFilter(this);
    }

    // The name taken, empty when the dialog closed some other way.
    QString name() const { return m_name; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        const QString typed = m_edit.text();
        if (typed.isEmpty()) return false;
        const QString path = QDir::cleanPath(m_dialog.directory().absoluteFilePath(typed));
        if (QFileInfo(path).isDir()) return false;
        if (QCompleter* completer = m_edit.completer()) completer->popup()->hide();
        m_name = path;
        static_cast<QDialog&>(m_dialog).done(QDialog::Accepted);
        return true;
    }

  private:
    QFileDialog& m_dialog;
    QLineEdit& m_edit;
    QString m_name;
};

}  // namespace

FileDialog& FileDialog::instance() {
    static FileDialog dialog;
    return dialog;
}

void FileDialog::setNextFileName(const QString& name) {
    m_hasAnswer = true;
    m_answerCancel = false;
    m_answerName = name;
}

void FileDialog::setNextCancel() {
    m_hasAnswer = true;
    m_answerCancel = true;
    m_answerName.clear();
}

std::optional<QString> FileDialog::getOpenFileName(QWidget* parent, const QString& filter) {
    ++m_calls;
    m_lastFilter = filter;
    m_lastOffered = m_previousName;
    if (m_hasAnswer) {
        m_hasAnswer = false;
        if (m_answerCancel) return std::nullopt;
        m_previousName = m_answerName;
        return m_answerName;
    }

    QFileDialog dialog(parent);
    // Qt's own dialog on every desktop: its texts come from Qt's Japanese
    // translations, and its name box is the one watched below.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name goes through unchecked, as the file need not exist.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilter(qtFilter(filter));
    if (!m_previousName.isEmpty()) dialog.selectFile(m_previousName);
    std::optional<TypedNameTaker> typed;
    if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        typed.emplace(dialog, *edit);
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    QString name = files.isEmpty() ? QString() : files.first();
    if (typed && !typed->name().isEmpty()) name = typed->name();
    m_previousName = name;
    return name;
}

MessageBox& MessageBox::instance() {
    static MessageBox box;
    return box;
}

void MessageBox::setNextAnswer(QMessageBox::StandardButton button) { m_nextAnswer = button; }

void MessageBox::information(QWidget* parent, const QString& title, const QString& text) {
    show(parent, QMessageBox::NoIcon, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

bool MessageBox::question(QWidget* parent, const QString& title, const QString& text) {
    return show(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                QMessageBox::No) == QMessageBox::Yes;
}

QMessageBox::StandardButton MessageBox::show(QWidget* parent, QMessageBox::Icon icon,
                                             const QString& title, const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton) {
    ++m_shown;
    m_lastTitle = title;
    m_lastText = text;
    m_lastIcon = icon;
    m_lastButtons = buttons;
    m_lastDefault = defaultButton;
    if (m_nextAnswer) {
        const QMessageBox::StandardButton answer = *m_nextAnswer;
        m_nextAnswer.reset();
        return answer;
    }
    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton) {
        box.setDefaultButton(defaultButton);
        box.setEscapeButton(defaultButton);
    }
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace splicora::window
