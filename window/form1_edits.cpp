// Form1's edit list: the chosen range deleted, made louder or quieter, faded
// in or out, without touching the file; undo and redo; the strip and the
// previews show the result; Ctrl+S writes NAME-edit.EXT beside the source
// off the window's thread. The keys act only while no text box has focus.
#include <QAction>
#include <QFileInfo>

#include "controls.h"
#include "dialogs.h"
#include "edit_writer.h"
#include "form1.h"
#include "key_table.h"
#include "level_rules.h"
#include "media_player.h"
#include "spin_control.h"
#include "texts.h"
#ifdef SPLICORA_HAS_PLAYER_VIEW
#include "player_view.h"
#endif

namespace splicora::window {

void Form1::setUpEdits() {
    const auto action = [this](const char* name, const QString& text, void (Form1::*handler)()) {
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    m_deleteAction = action("EditDelete", texts::kMenuDelete, &Form1::deleteRangeClick);
    m_gainUpAction = action("EditGainUp", texts::kMenuGainUp, &Form1::gainUpClick);
    m_gainDownAction = action("EditGainDown", texts::kMenuGainDown, &Form1::gainDownClick);
    m_fadeInAction = action("EditFadeIn", texts::kMenuFadeIn, &Form1::fadeInClick);
    m_fadeOutAction = action("EditFadeOut", texts::kMenuFadeOut, &Form1::fadeOutClick);
    m_undoAction = action("EditUndo", texts::kMenuUndo, &Form1::undoClick);
    m_redoAction = action("EditRedo", texts::kMenuRedo, &Form1::redoClick);
    m_writeEditsAction = action("EditWrite", texts::kMenuWriteEdits, &Form1::writeEditsClick);
    m_deleteAction->setShortcut(QKeySequence(Qt::Key_Delete));
    m_undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_redoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    m_writeEditsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // The keys, in the window's table: never for a text box with focus (a
    // typed frame number, the panes). The menu shows them beside its entries.
    for (QAction* a : {m_deleteAction, m_undoAction, m_redoAction, m_writeEditsAction}) {
        a->setShortcutContext(Qt::WidgetShortcut);  // shown in the menu; the table acts
        m_keys->add(a->shortcut()[0], {[a] { a->trigger(); }, [this] { return editsAllowed(); }});
    }
}

// Edits need a loaded file and no running operation.
bool Form1::editsAllowed() const { return UpDown3->isEnabled() && !operating(); }

void Form1::addEdit(EditKind kind, int steps) {
    if (!editsAllowed()) return;
    m_edits.add({kind, m_startFrame, m_endFrame, steps});
    showEdits();
}

// Puts the chosen range into the edit list as deleted.
void Form1::deleteRangeClick() { addEdit(EditKind::Delete); }

// Makes the chosen range one step (1.5 dB) louder.
void Form1::gainUpClick() { addEdit(EditKind::Gain, 1); }

// Makes the chosen range one step (1.5 dB) quieter.
void Form1::gainDownClick() { addEdit(EditKind::Gain, -1); }

// Fades the chosen range in from silence.
void Form1::fadeInClick() { addEdit(EditKind::FadeIn); }

// Fades the chosen range out to silence.
void Form1::fadeOutClick() { addEdit(EditKind::FadeOut); }

// Takes the newest edit back.
void Form1::undoClick() {
    if (editsAllowed() && m_edits.undo()) showEdits();
}

// Puts the edit taken back last in again.
void Form1::redoClick() {
    if (editsAllowed() && m_edits.redo()) showEdits();
}

// The edits on the strip and in the previews. Frame k (from 1) plays from
// (k - 1) x sec_per_frame to k x sec_per_frame on the player's timeline.
void Form1::showEdits() {
    const auto from = [this](int64_t frame) { return double(frame - 1) * m_secPerFrame; };
    const auto to = [this](int64_t frame) { return double(frame) * m_secPerFrame; };
    player::PreviewPlan plan;
    std::vector<player::EditMark> marks;
    for (const FrameSpan& s : m_edits.deletedSpans()) {
        plan.skips.push_back({from(s.first), to(s.last)});
        marks.push_back({player::EditMark::Kind::Deleted, from(s.first), to(s.last)});
    }
    for (const Edit& e : m_edits.edits()) {
        using Shape = player::PreviewPlan::Shape;
        using Kind = player::EditMark::Kind;
        const double db = level::stepsDb(e.steps);
        switch (e.kind) {
            case EditKind::Delete:
                continue;
            case EditKind::Gain:
                plan.levels.push_back({from(e.first), to(e.last), db, Shape::Flat});
                marks.push_back({Kind::Gain, from(e.first), to(e.last), db});
                break;
            case EditKind::FadeIn:
                plan.levels.push_back({from(e.first), to(e.last), 0.0, Shape::FadeIn});
                marks.push_back({Kind::FadeIn, from(e.first), to(e.last)});
                break;
            case EditKind::FadeOut:
                plan.levels.push_back({from(e.first), to(e.last), 0.0, Shape::FadeOut});
                marks.push_back({Kind::FadeOut, from(e.first), to(e.last)});
                break;
        }
    }
    m_player->setPreviewPlan(plan);
#ifdef SPLICORA_HAS_PLAYER_VIEW
    seekBar()->setEditMarks(std::move(marks));
#endif
}

// Before another file replaces the edited one: unwritten edits are dropped
// only when the user says so.
bool Form1::leaveEdits() {
    if (!m_edits.unwritten()) return true;
    return MessageBox::instance().question(this, texts::kProgramTitle, texts::kAskDropEdits);
}

// Forgets the edits of the file before.
void Form1::dropEdits() {
    const bool shown = !m_edits.empty();
    m_edits.clear();
    if (shown) showEdits();
}

// Writes the edited file NAME-edit.EXT beside the source.
void Form1::writeEditsClick() {
    if (!editsAllowed()) return;
    if (m_edits.empty()) {
        mes_out(texts::kNoEdits);
        return;
    }
    const std::string source = Text3->text().toStdString();
    const std::string out = editedFileName(source);
    // Set by each run, the dry one included.
    auto written = std::make_shared<bool>(false);
    WritingCommand command;
    command.run = [source, out, edits = m_edits, written](analysis::FileSystem& fs,
                                                          cutsplice::LogSink& log) {
        *written = writeEdits(source, out, edits, log, fs);
    };
    command.outputs = {out};
    command.expectedBytes = QFileInfo(Text3->text()).size();
    command.declinedLine = texts::kEditsNotOverwritten;
    command.cancelledLine = texts::kEditsCancelled;
    command.afterStep = [this, written](bool real) {
        if (real && *written) m_edits.markWritten();
    };
    runWritingCommand(std::move(command));
}

}  // namespace splicora::window
