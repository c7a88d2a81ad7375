// Form1's cut and write-back: the chosen range cut out with its record, and
// an edited cut written back into its source through the record. Both run
// off the window's thread; before either replaces an existing file with
// other bytes, the user is asked.
#include <QLineEdit>

#include "controls.h"
#include "cut_record.h"
#include "dialogs.h"
#include "form1.h"
#include "frame_index_model.h"
#include "texts.h"

namespace splicora::window {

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
    WritingCommand command;
    command.run = [req](analysis::FileSystem& fs, cutsplice::LogSink& log) {
        cutsplice::extract(req, log, fs);
    };
    if (cutsplice::sourceNameFault(req.sourcePath).empty()) {
        command.outputs = {cutsplice::cutFilePath(req.sourcePath, req.startFrame, req.endFrame)};
        if (req.check1 != 1)
            command.outputs.push_back(
                cutsplice::cutRecordPath(req.sourcePath, req.startFrame, req.endFrame));
    }
    command.expectedBytes = int64_t{*endPos} + m_lastFrameLen - *startPos;
    command.declinedLine = texts::kCutNotOverwritten;
    command.cancelledLine = texts::kCutCancelled;
    runWritingCommand(std::move(command));
}

// A write-back's file is about as long as its record's source.
int64_t Form1::recordSourceSize(const std::string& record, analysis::FileSystem& fs) {
    cutsplice::CutRecord r;
    std::string error;
    if (!cutsplice::readCutRecord(record, r, fs, &error)) return 0;
    analysis::OpenError err;
    const std::unique_ptr<analysis::ByteReader> source = fs.openReader(r.sourcePath, err);
    return source ? source->size() : 0;
}

// Where a write-back from the record would write, when the record can be
// read and is sound; a record is a few hundred bytes, read here at once.
std::optional<std::string> Form1::recordOutput(const std::string& record) {
    cutsplice::CutRecord r;
    std::string error;
    if (!cutsplice::readCutRecord(record, r, *m_fs, &error)) return std::nullopt;
    return cutsplice::replaceOutputPath(r);
}

void Form1::command3Click() {
    const std::optional<QString> name =
        FileDialog::instance().getOpenFileName(this, texts::kRecordFilter);
    if (!name || name->isEmpty()) return;
    const std::string record = name->toStdString();
    // The record's last-frame length holds from now on, however the command
    // ended, declined and cancelled included. Set on the worker's thread and
    // taken after it has ended.
    auto lastFrameLen = std::make_shared<std::optional<int32_t>>();
    WritingCommand command;
    command.run = [record, lastFrameLen](analysis::FileSystem& fs, cutsplice::LogSink& log) {
        const cutsplice::ReplaceResult r = cutsplice::replaceFromRecord(record, log, fs);
        if (r.recordRead) *lastFrameLen = r.lastFrameLen;
    };
    if (const std::optional<std::string> out = recordOutput(record)) command.outputs = {*out};
    command.estimate = [record](analysis::FileSystem& fs) { return recordSourceSize(record, fs); };
    command.declinedLine = texts::kReplaceNotOverwritten;
    command.cancelledLine = texts::kReplaceCancelled;
    command.afterStep = [this, lastFrameLen](bool) {
        if (*lastFrameLen) m_lastFrameLen = **lastFrameLen;
    };
    runWritingCommand(std::move(command));
}

}  // namespace splicora::window
