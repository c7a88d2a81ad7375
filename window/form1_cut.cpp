// Form1's cut and write-back: the chosen range cut out with its record, and
// an edited cut written back into its source through the record.
#include <QLineEdit>

#include "controls.h"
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
    req.lastFrameLen = m_lastFrameLen;
    req.check1 = Check1->value();
    req.frameKind = m_frameKind;
    cutsplice::extract(req, *this, *m_fs);
}

void Form1::command3Click() {
    const std::optional<QString> name =
        FileDialog::instance().getOpenFileName(this, texts::kRecordFilter);
    if (!name || name->isEmpty()) return;
    const cutsplice::ReplaceResult r =
        cutsplice::replaceFromRecord(name->toStdString(), *this, *m_fs);
    // The record's last-frame length holds from now on, however the command ended.
    if (r.recordRead) m_lastFrameLen = r.lastFrameLen;
}

}  // namespace splicora::window
