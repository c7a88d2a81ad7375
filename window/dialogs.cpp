#include "dialogs.h"

#include <QFileDialog>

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
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name goes through unchecked, as the file need not exist.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilter(qtFilter(filter));
    if (!m_previousName.isEmpty()) dialog.selectFile(m_previousName);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    const QString name = files.isEmpty() ? QString() : files.first();
    m_previousName = name;
    return name;
}

MessageBox& MessageBox::instance() {
    static MessageBox box;
    return box;
}

void MessageBox::setNextAnswer(QMessageBox::StandardButton button) { m_nextAnswer = button; }

void MessageBox::information(QWidget* parent, const QString& title, const QString& text) {
    ++m_shown;
    m_lastTitle = title;
    m_lastText = text;
    m_lastIcon = QMessageBox::NoIcon;
    m_lastButtons = QMessageBox::Ok;
    m_lastDefault = QMessageBox::NoButton;
    if (m_nextAnswer) {
        m_nextAnswer.reset();
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

bool MessageBox::question(QWidget* parent, const QString& title, const QString& text) {
    ++m_shown;
    m_lastTitle = title;
    m_lastText = text;
    m_lastIcon = QMessageBox::Question;
    m_lastButtons = QMessageBox::Yes | QMessageBox::No;
    m_lastDefault = QMessageBox::No;
    if (m_nextAnswer) {
        const QMessageBox::StandardButton answer = *m_nextAnswer;
        m_nextAnswer.reset();
        return answer == QMessageBox::Yes;
    }
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace splicora::window
