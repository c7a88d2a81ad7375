// Form1 as the analysis host: kaiseki, the panes, the log, the captions and
// the progress bar the analysis writes to, and its turns of the event loop.
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <algorithm>
#include <cmath>

#include "analysis.h"
#include "controls.h"
#include "form1.h"
#include "frame_index_model.h"
#include "media_player.h"
#include "range_rules.h"
#include "spin_control.h"
#include "stream.h"
#include "texts.h"
#ifdef SPLICORA_HAS_PLAYER_VIEW
#include "player_view.h"
#endif

namespace splicora::window {

namespace {
constexpr qint64 kYieldIntervalNs = 5'000'000;  // 5 ms

// The loudness envelope in the player's own strip: started with the player's
// open so that it fills while the analysis runs, laid on the analysis's
// frames at its end, emptied when the file cannot be played.
#ifdef SPLICORA_HAS_PLAYER_VIEW
void startEnvelope(QWidget* strip, const QString& path) {
    static_cast<player::PlayerView*>(strip)->startOverview(path);
}
void layEnvelopeOnFrames(QWidget* strip, int32_t frames) {
    static_cast<player::PlayerView*>(strip)->setOverviewFrameCount(frames);
}
void clearEnvelope(QWidget* strip) { static_cast<player::PlayerView*>(strip)->clearOverview(); }
#else
void startEnvelope(QWidget*, const QString&) {}
void layEnvelopeOnFrames(QWidget*, int32_t) {}
void clearEnvelope(QWidget*) {}
#endif

// A file the analysis refuses for its size; found without reading it.
bool tooLarge(analysis::FileSystem& fs, const QString& path) {
    analysis::OpenError err;
    const std::unique_ptr<analysis::ByteReader> reader = fs.openReader(path.toStdString(), err);
    return reader && reader->size() > analysis::kMaxFileSize;
}
}  // namespace

// The range controls over n frames, as the analysis's finish sets them:
// seconds per frame first, as the spin controls' change handlers use it.
void Form1::setUpRange(int32_t n) {
    layEnvelopeOnFrames(MediaPlayer1, n);
    const double length = m_player->length();
    m_secPerFrame = (n > 0 && std::isfinite(length) && length > 0.0) ? length / n : 0.0;
    UpDown3->setMinimum(1);
    UpDown3->setMaximum(n - 1);  // a single frame: the control keeps 1 to 1
    UpDown3->setValue(1);
    Text5->setText(QStringLiteral("1"));
    UpDown4->setMinimum(std::min(2, n));  // a single frame: 1 to 1
    UpDown4->setMaximum(n);
    UpDown4->setValue(n);
    Text6->setText(QString::number(n));
}

QString Form1::paneText(const QPlainTextEdit* pane) {
    return pane->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
}

// mes_out: the line goes after the last character of the log, whatever the
// user typed or selected there, and the caret ends after it.
void Form1::mes_out(const QString& line) {
    QTextCursor cursor = Text2->textCursor();
    cursor.movePosition(QTextCursor::End, QTextCursor::MoveAnchor);
    Text2->setTextCursor(cursor);
    Text2->insertPlainText(line + QStringLiteral("\r\n"));
}

void Form1::mesOut(const std::string& line) { mes_out(QString::fromStdString(line)); }

QPlainTextEdit* Form1::pane(analysis::Pane p) const {
    return p == analysis::Pane::Info ? Text1 : Text4;
}

// A pane's text becomes its text followed by the new text.
void Form1::appendPane(analysis::Pane p, const std::string& text) {
    QPlainTextEdit* target = pane(p);
    target->setPlainText(target->toPlainText() + QString::fromStdString(text));
}

void Form1::clearTexts() {
    Text1->setPlainText(QString());
    Text2->setPlainText(QString());
    Text4->setPlainText(QString());
}

QLabel* Form1::captionLabel(analysis::Caption label) const {
    switch (label) {
        case analysis::Caption::Label7:
            return Label7;
        case analysis::Caption::Label8:
            return Label8;
        case analysis::Caption::Label9:
            return Label9;
        case analysis::Caption::Label10:
            return Label10;
    }
    return Label7;
}

void Form1::setCaption(analysis::Caption label, const std::string& text) {
    captionLabel(label)->setText(QString::fromStdString(text));
}

void Form1::setProgress(int value) { ProgressBar1->setValue(value); }

void Form1::processEvents() {
    const qint64 now = m_yieldClock.nsecsElapsed();
    if (m_lastYieldNs >= 0 && now - m_lastYieldNs < kYieldIntervalNs) return;
    QCoreApplication::processEvents();
    m_lastYieldNs = m_yieldClock.nsecsElapsed();
}

void Form1::kaiseki(const QString& path) {
    if (m_analysing) {
        // Only one analysis at a time: the newest request waits for the
        // running one to end.
        m_pendingPath = path;
        return;
    }
    if (!leaveEdits()) return;
    m_analysing = true;
    QString next = path;
    for (;;) {
        runKaiseki(next);
        if (m_closing || !m_pendingPath) break;
        next = *m_pendingPath;
        m_pendingPath.reset();
    }
    m_pendingPath.reset();
    m_analysing = false;
}

void Form1::runKaiseki(const QString& path) {
    dropEdits();
    m_stream.reset();
    m_headSkip = 0;
    m_lastYieldNs = -1;
    Text3->setText(path);
    Text3->setCursorPosition(0);  // the box shows the path from its beginning
    // Disabled before the player and the file are opened, so that a failure
    // there never leaves the previous file's range controls working on the
    // new path.
    mukou();
    // The analysis refuses a file over 2 GiB at once: it does so before the
    // player reads the whole file, and the previous file stops playing.
    if (tooLarge(*m_fs, path)) {
        if (m_playing != 0) m_player->stop();
        clearEnvelope(MediaPlayer1);
        m_mediaSeconds = 0.0;
        const analysis::AnalysisResult r = analysis::analyse(path.toStdString(), *this, *m_fs);
        if (!r.stopped) continueWithStream(path, false);
        return;
    }
    if (!m_player->open(path)) {
        clearEnvelope(MediaPlayer1);
        m_mediaSeconds = 0.0;
        clearTexts();
        mes_out(texts::kPlayerCannotOpen + path + u')');
        return;
    }
    m_mediaSeconds = m_player->length();
    startEnvelope(MediaPlayer1, path);

    analysis::AnalysisResult r = analysis::analyse(path.toStdString(), *this, *m_fs);
    if (r.stopped) return;  // the window is closing
    if (r.maybeVbr) {
        continueWithStream(path, true);
        return;
    }
    m_headSkip = r.headSkip;
    if (r.calcSecondsSet) m_calcSeconds = r.calcSeconds;
    if (r.scanned) {
        m_lastFrameLen = r.lastFrameLen;
        m_fileLastFrameLen = r.lastFrameLen;
        m_frameKind = r.frameKind;
        m_frameIndex->setPositions(std::move(r.frameIndex));
    }
    if (!r.complete) return;

    setUpRange(m_frameIndex->count());
    yuukou();
    if (Check2->value() == 1) m_player->play();
}

// The files the analysis refuses (a VBR file, one over 2 GiB): the stream
// model's frames take the place of its frame index. The player is handed the
// file only once the model holds it (a file over 2 GiB has not been given to
// it yet); a file the model cannot read leaves nothing of itself in the player.
void Form1::continueWithStream(const QString& path, bool playerHasFile) {
    stream::ScanHooks hooks;
    hooks.progress = [this](int64_t done, int64_t total) {
        if (total > 0) setProgress(static_cast<int>(static_cast<double>(done) / total * 100.0));
        processEvents();
    };
    hooks.stop = [this] { return m_closing; };
    stream::StreamResult read = stream::readStream(path.toStdString(), *m_fs, hooks);
    if (!read.stream) {
        if (playerHasFile) {
            clearEnvelope(MediaPlayer1);
            m_player->open(QString());
            m_mediaSeconds = 0.0;
        }
        if (read.error.code != stream::StreamErrorCode::Stopped && playerHasFile)
            mes_out(QString::fromStdString(read.error.message));
        return;
    }
    if (!playerHasFile) {
        if (!m_player->open(path)) {
            mes_out(texts::kPlayerCannotOpen + path + u')');
            return;
        }
        startEnvelope(MediaPlayer1, path);
    }
    m_mediaSeconds = m_player->length();
    m_stream = std::move(read.stream);
    m_frameIndex->setPositions({});
    const int64_t frames = m_stream->frameCount();
    mes_out(texts::kStreamOpened.arg(frames)
                .arg(m_stream->averageBitrateKbps(), 0, 'f', 1)
                .arg(exactTimeText(m_stream->durationSeconds())));
    setUpRange(static_cast<int32_t>(std::min<int64_t>(frames, INT32_MAX)));
    yuukou();
    // The cut record holds 32-bit positions and a single bitrate.
    Command6->setEnabled(false);
    Command3->setEnabled(false);
    if (Check2->value() == 1) m_player->play();
}

}  // namespace splicora::window
