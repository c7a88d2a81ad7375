// Form1's menu on the strip (a right click): the edit list's entries, and the
// command line's other roads one click away: the range exported as WAV, an
// edited WAV written back, the write-back with silenced seams, and the split
// at silences. Each runs off the window's thread and asks before replacing
// a file with other bytes; the files are picked through the dialog wrapper.
#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include "controls.h"
#include "dialogs.h"
#include "form1.h"
#include "gapless.h"
#include "heal.h"
#include "level_texts.h"
#include "silence_split.h"
#include "texts.h"
#ifdef SPLICORA_HAS_PLAYER_VIEW
#include "player_view.h"
#endif

namespace splicora::window {

namespace {

// The analysis run again off the window's thread, for the export: nothing of
// it is shown.
class QuietHost : public analysis::AnalysisHost {
  public:
    void mesOut(const std::string&) override {}
    void appendPane(analysis::Pane, const std::string&) override {}
    void clearTexts() override {}
    void setCaption(analysis::Caption, const std::string&) override {}
    void setProgress(int) override {}
    void disableControls() override {}
};

}  // namespace

void Form1::setUpStripMenu() {
    m_stripMenu = new QMenu(this);
    m_stripMenu->setObjectName(QStringLiteral("StripMenu"));
    m_stripMenu->addActions(
        {m_deleteAction, m_gainUpAction, m_gainDownAction, m_fadeInAction, m_fadeOutAction});
    m_stripMenu->addSeparator();
    m_stripMenu->addActions({m_undoAction, m_redoAction, m_writeEditsAction});
    m_stripMenu->addSeparator();
    const auto action = [this](const char* name, const QString& text, void (Form1::*handler)()) {
        QAction* a = m_stripMenu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    m_exportAction = action("MenuExportWav", texts::kMenuExportWav, &Form1::exportWavClick);
    m_fromWavAction = action("MenuFromWav", texts::kMenuFromWav, &Form1::fromWavClick);
    m_reencodeAction = action("MenuReencode", texts::kMenuReencode, &Form1::reencodeClick);
    m_repairSeamsAction =
        action("MenuRepairSeams", texts::kMenuRepairSeams, &Form1::repairSeamsClick);
    m_splitAction = action("MenuSplitSilence", texts::kMenuSplitSilence, &Form1::splitSilenceClick);
#ifdef SPLICORA_HAS_PLAYER_VIEW
    QWidget* strip = seekBar();
    strip->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(strip, &QWidget::customContextMenuRequested, this,
            [this, strip](const QPoint& at) { showStripMenu(strip->mapToGlobal(at)); });
#endif
}

// Shows the strip's menu with what can be done now.
void Form1::showStripMenu(const QPoint& globalPos) {
    updateStripMenu();
    m_stripMenu->popup(globalPos);
}

void Form1::updateStripMenu() {
    const bool edits = editsAllowed();
    for (QAction* a : {m_deleteAction, m_gainUpAction, m_gainDownAction, m_fadeInAction,
                       m_fadeOutAction, m_writeEditsAction})
        a->setEnabled(edits);
    m_undoAction->setEnabled(edits && m_edits.canUndo());
    m_redoAction->setEnabled(edits && m_edits.canRedo());
    // The export numbers frames as the analysis does: not for a file it refused.
    m_exportAction->setEnabled(edits && !m_stream);
    m_splitAction->setEnabled(edits);
    m_fromWavAction->setEnabled(!operating());
    m_repairSeamsAction->setEnabled(!operating());
    m_reencodeAction->setEnabled(!operating());
}

// Writes the chosen range as WAV with its record, as the command line's export.
void Form1::exportWavClick() {
    if (!editsAllowed() || m_stream) return;
    const std::string source = Text3->text().toStdString();
    const int32_t start = m_startFrame, end = m_endFrame;
    WritingCommand command;
    command.run = [source, start, end](analysis::FileSystem& fs, cutsplice::LogSink& log) {
        QuietHost host;
        const analysis::AnalysisResult r = analysis::analyse(source, host, fs);
        if (!r.complete) {
            log.mesOut(texts::kExportNoAnalysis.toStdString());
            return;
        }
        gapless::exportRange(source, r, start, end, log, fs);
    };
    // 16-bit stereo samples of the range, about.
    command.expectedBytes = int64_t{std::max(end - start + 1, 1)} * 1152 * 4;
    command.declinedLine = texts::kExportNotOverwritten;
    command.cancelledLine = texts::kExportCancelled;
    runWritingCommand(std::move(command));
}

// A write-back from the strip's menu: its source's record, run off the
// window's thread as the replace button runs its own.
void Form1::runWriteBack(const std::string& record,
                         std::function<void(analysis::FileSystem&, cutsplice::LogSink&)> run) {
    WritingCommand command;
    command.run = std::move(run);
    command.estimate = [record](analysis::FileSystem& fs) { return recordSourceSize(record, fs); };
    command.declinedLine = texts::kReplaceNotOverwritten;
    command.cancelledLine = texts::kReplaceCancelled;
    runWritingCommand(std::move(command));
}

// Writes an edited WAV back into its source through the record beside it.
void Form1::fromWavClick() {
    const std::optional<QString> wav =
        FileDialog::instance().getOpenFileName(this, texts::kWavFilter);
    if (!wav || wav->isEmpty()) return;
    // The export wrote the record beside the audio file, under its name.
    const QFileInfo info(*wav);
    const std::string record =
        (info.path() + u'/' + info.completeBaseName() + QStringLiteral(".ini")).toStdString();
    runWriteBack(record, [record, audio = wav->toStdString()](analysis::FileSystem& fs,
                                                              cutsplice::LogSink& log) {
        gapless::spliceFromWav(record, audio, log, fs);
    });
}

// Writes an edited cut back with the frames after each seam silenced.
void Form1::repairSeamsClick() {
    const std::optional<QString> name =
        FileDialog::instance().getOpenFileName(this, texts::kRecordFilter);
    if (!name || name->isEmpty()) return;
    const std::string record = name->toStdString();
    runWriteBack(record, [record](analysis::FileSystem& fs, cutsplice::LogSink& log) {
        cutsplice::ReplaceOptions options;
        options.repairSeams = true;
        cutsplice::replaceFromRecord(record, log, options, fs);
    });
}

// Writes an edited cut back as audio: decoded and re-encoded in place of
// the recorded frames, as the command line's splice --reencode.
void Form1::reencodeClick() {
    const std::optional<QString> name =
        FileDialog::instance().getOpenFileName(this, texts::kRecordFilter);
    if (!name || name->isEmpty()) return;
    const std::string record = name->toStdString();
    runWriteBack(record, [record](analysis::FileSystem& fs, cutsplice::LogSink& log) {
        const gapless::SpliceOutcome r = gapless::spliceReencoded(record, log, {}, fs);
        if (const auto* e = std::get_if<gapless::HealError>(&r)) {
            // A record's refusal was logged as the write-back words it.
            if (e->kind != gapless::HealError::Kind::Record &&
                e->kind != gapless::HealError::Kind::Stopped)
                log.mesOut((texts::kReencodeFailed + QString::fromStdString(e->message) + u')')
                               .toStdString());
            return;
        }
        log.mesOut(std::get<gapless::SpliceReport>(r).heal.path +
                   std::string(level::texts::kWritten));
    });
}

// Splits the loaded file at its silences into NAME-01.EXT, NAME-02.EXT, ...
void Form1::splitSilenceClick() {
    if (!editsAllowed()) return;
    const std::string source = Text3->text().toStdString();
    WritingCommand command;
    command.run = [source](analysis::FileSystem& fs, cutsplice::LogSink& log) {
        splitAtSilences(source, log, fs);
    };
    command.expectedBytes = QFileInfo(Text3->text()).size();
    command.declinedLine = texts::kSplitNotOverwritten;
    command.cancelledLine = texts::kSplitCancelled;
    runWritingCommand(std::move(command));
}

}  // namespace splicora::window
