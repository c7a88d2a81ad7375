// Form1's long operations: a command that writes files runs off the window's
// thread, dry first (does it replace other bytes? the user is asked on the
// window's thread; left out when the command's outputs are known and none
// of them exists), then for real; meanwhile the controls that would start
// another operation or change the file are held, the progress bar shows the
// bytes written, and Escape cancels with nothing written.
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <algorithm>

#include "controls.h"
#include "dialogs.h"
#include "form1.h"
#include "long_operation.h"
#include "overwrite_check.h"
#include "texts.h"

namespace splicora::window {

namespace {

// Swallows the log lines of a dry run.
class QuietLog : public cutsplice::LogSink {
  public:
    void mesOut(const std::string&) override {}
};

}  // namespace

bool Form1::operating() const { return m_operation && m_operation->running(); }

void Form1::runWritingCommand(WritingCommand command) {
    if (operating()) return;
    holdControls();
    auto shared = std::make_shared<WritingCommand>(std::move(command));
    const bool noneThere =
        !shared->outputs.empty() &&
        std::none_of(shared->outputs.begin(), shared->outputs.end(),
                     [this](const std::string& path) { return m_fs->exists(path); });
    if (noneThere) {
        writeForReal(shared, shared->expectedBytes, true);
        return;
    }
    m_progressBase = 0;
    m_progressSpan = 50;
    m_compare = std::make_unique<ComparingFileSystem>(*m_fs);
    LongOperation* op = m_operation.get();
    op->start(
        *m_compare, shared->expectedBytes,
        [shared, op](analysis::FileSystem& fs, cutsplice::LogSink&) {
            if (shared->estimate) op->setExpectedBytes(shared->estimate(fs));
            QuietLog quiet;
            shared->run(fs, quiet);
        },
        [this, shared] { checkedForOverwrite(shared); });
}

void Form1::checkedForOverwrite(const std::shared_ptr<WritingCommand>& command) {
    if (command->afterStep) command->afterStep(false);
    const std::vector<std::string> changed = m_compare->changed();
    m_compare.reset();
    if (m_operation->wasCancelled()) {
        mes_out(command->cancelledLine);
        releaseControls();
        return;
    }
    if (!changed.empty()) {
        QString names;
        for (const std::string& path : changed) names += u'\n' + QString::fromStdString(path);
        if (!MessageBox::instance().question(this, texts::kProgramTitle,
                                             texts::kAskOverwrite + names)) {
            mes_out(command->declinedLine);
            releaseControls();
            return;
        }
    }
    // The dry run wrote exactly what the real one will.
    writeForReal(command, m_operation->written(), false);
}

void Form1::writeForReal(const std::shared_ptr<WritingCommand>& command, int64_t expectedBytes,
                         bool keepExisting) {
    // After a dry run the bar's second half; else the whole bar, and the
    // estimate is worked out here.
    m_progressBase = keepExisting ? 0 : 50;
    m_progressSpan = keepExisting ? 100 : 50;
    LongOperation* op = m_operation.get();
    LongOperation::Work work = command->run;
    if (keepExisting && command->estimate) {
        work = [command, op](analysis::FileSystem& fs, cutsplice::LogSink& log) {
            op->setExpectedBytes(command->estimate(fs));
            command->run(fs, log);
        };
    }
    op->start(*m_fs, expectedBytes, std::move(work), [this, command] { writingEnded(command); },
              keepExisting ? LongOperation::Targets::KeepExisting
                           : LongOperation::Targets::MayReplace);
}

void Form1::writingEnded(const std::shared_ptr<WritingCommand>& command) {
    if (command->afterStep) command->afterStep(true);
    if (m_operation->wasCancelled()) mes_out(command->cancelledLine);
    else if (m_operation->keptExisting()) mes_out(command->declinedLine);
    releaseControls();
}

void Form1::holdControls() {
    m_heldControls.clear();
    for (QWidget* w : {static_cast<QWidget*>(Command1), static_cast<QWidget*>(Text3),
                       static_cast<QWidget*>(Command6), static_cast<QWidget*>(Command3)}) {
        m_heldControls.append({w, w->isEnabled()});
        w->setEnabled(false);
    }
    m_barBefore = ProgressBar1->value();
    ProgressBar1->setValue(0);
    m_progressTimer->start();
    m_cancelKey->setEnabled(true);
}

void Form1::releaseControls() {
    m_cancelKey->setEnabled(false);
    m_progressTimer->stop();
    ProgressBar1->setValue(m_barBefore);
    for (const auto& [w, enabled] : m_heldControls) w->setEnabled(enabled);
    m_heldControls.clear();
}

void Form1::showOperationProgress() {
    if (operating())
        ProgressBar1->setValue(m_progressBase + m_operation->progress() * m_progressSpan / 100);
}

}  // namespace splicora::window
