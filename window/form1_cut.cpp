// Form1's cut and write-back: the chosen range cut out with its record, and
// an edited cut written back into its source through the record. Before
// either replaces an existing file with other bytes, the user is asked.
#include <QLineEdit>

#include "controls.h"
#include "cut_record.h"
#include "dialogs.h"
#include "form1.h"
#include "frame_index_model.h"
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

bool Form1::mayOverwrite(const DryRun& run, const QString& declinedLine) {
    ComparingFileSystem compare(*m_fs);
    QuietLog quiet;
    run(compare, quiet);
    if (compare.changed().empty()) return true;
    QString names;
    for (const std::string& path : compare.changed()) {
        names += u'\n' + QString::fromStdString(path);
    }
    if (MessageBox::instance().question(this, texts::kProgramTitle, texts::kAskOverwrite + names)) {
        return true;
    }
    mes_out(declinedLine);
    return false;
}

void Form1::command6Click() {
    const std::optional<int32_t> startPos = m_frameIndex->entry(m_startFrame);
    const std::optional<int32_t> endPos = m_frameIndex->entry(m_endFrame);
    if (!startPos || !endPos) {
        mes_out(texts::kNoSuchFrame);
        return;
    }
    cutsplice::ExtractRequest req;
    req.sourcePath = Text3->text().toStdString();
    req.startFrame = m_startFrame;
    req.endFrame = m_endFrame;
    req.startPos = *startPos;
    req.endPos = *endPos;
    // The range ends at the end frame's own last byte.
    req.lastFrameLen =
        cutsplice::endFrameLength(m_frameIndex->positions(), m_endFrame, m_fileLastFrameLen);
    req.check1 = Check1->value();
    req.frameKind = m_frameKind;
    const auto dryRun = [&req](analysis::FileSystem& fs, cutsplice::LogSink& log) {
        cutsplice::extract(req, log, fs);
    };
    if (!mayOverwrite(dryRun, texts::kCutNotOverwritten)) return;
    cutsplice::extract(req, *this, *m_fs);
}

void Form1::command3Click() {
    const std::optional<QString> name =
        FileDialog::instance().getOpenFileName(this, texts::kRecordFilter);
    if (!name || name->isEmpty()) return;
    const std::string record = name->toStdString();
    // The record's last-frame length holds from now on, however the command
    // ended, declined included.
    const auto dryRun = [this, &record](analysis::FileSystem& fs, cutsplice::LogSink& log) {
        const cutsplice::ReplaceResult r = cutsplice::replaceFromRecord(record, log, fs);
        if (r.recordRead) m_lastFrameLen = r.lastFrameLen;
    };
    if (!mayOverwrite(dryRun, texts::kReplaceNotOverwritten)) return;
    const cutsplice::ReplaceResult r = cutsplice::replaceFromRecord(record, *this, *m_fs);
    if (r.recordRead) m_lastFrameLen = r.lastFrameLen;
}

}  // namespace splicora::window
