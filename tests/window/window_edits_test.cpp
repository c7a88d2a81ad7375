// The window's edit list, with the recording fake player: the keys and the
// edit actions on the current range, what the strip and the preview are
// given, undo and redo, the question before another file drops unwritten
// edits, and the written file against the command line's for the same frames.
#include <QAction>
#include <QApplication>
#include <QtTest>

#include "dialogs.h"
#include "level_rules.h"
#include "player_view.h"
#include "texts.h"
#include "window_fixture.h"

using namespace splicora;
using namespace splicora::window;
using namespace splicora::window::test;
using splicora::player::EditMark;
using splicora::player::FakeMediaPlayer;

class WindowEditsTest : public LoadedWindowFixture {
    Q_OBJECT

  private:
    const std::vector<EditMark>& marks() {
        return control<player::PlayerView>(form(), "MediaPlayer1")->seekBar()->editMarks();
    }
    void trigger(const char* action) {
        auto* a = form().findChild<QAction*>(QString::fromLatin1(action));
        QVERIFY(a);
        a->trigger();
    }
    void activate() {
        QApplication::setActiveWindow(m_form);
        QVERIFY(QTest::qWaitForWindowActive(m_form));
        form().setFocus();
    }

  private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        writeSource();
    }
    void init() { openSource(); }
    void cleanup() { closeSource(); }

    // Delete takes the range into the list; the preview skips frames
    // 100..200 as (k - 1) S .. k S, the strip hatches them; Ctrl+Z and
    // Ctrl+Y take it out and back.
    void deleteUndoRedoByKeys() {
        activate();
        setRange(100, 200);
        QTest::keyClick(m_form, Qt::Key_Delete);
        QCOMPARE(form().edits().edits(), (std::vector<Edit>{{EditKind::Delete, 100, 200}}));
        QCOMPARE(m_player->plan.skips.size(), size_t(1));
        QCOMPARE(m_player->plan.skips[0].start, 99 * 0.026);
        QCOMPARE(m_player->plan.skips[0].end, 200 * 0.026);
        QCOMPARE(marks().size(), size_t(1));
        QCOMPARE(marks()[0].kind, EditMark::Kind::Deleted);

        QTest::keyClick(m_form, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(form().edits().empty());
        QVERIFY(m_player->plan.empty());
        QVERIFY(marks().empty());
        QTest::keyClick(m_form, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(form().edits().edits().size(), size_t(1));
        QCOMPARE(m_player->plan.skips.size(), size_t(1));
    }

    // A typed frame number or a pane with focus keeps its keys.
    void keysLeaveTextBoxesAlone() {
        activate();
        auto* log = control<QPlainTextEdit>(form(), "Text2");
        log->setFocus();
        QTRY_VERIFY(log->hasFocus());
        QTest::keyClick(log, Qt::Key_Delete);
        QTest::keyClick(log, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(form().edits().empty());
        QVERIFY(!pane(form(), "Text2").contains(texts::kNoEdits));
    }

    // Gain up twice on one range is one gain of two steps; fades shade the
    // strip and join the preview's levels.
    void gainsAndFadesShowOnTheStrip() {
        setRange(10, 50);
        trigger("EditGainUp");
        trigger("EditGainUp");
        trigger("EditFadeOut");
        QCOMPARE(form().edits().edits().size(), size_t(2));
        QCOMPARE(form().edits().edits()[0].steps, 2);
        QCOMPARE(m_player->plan.levels.size(), size_t(2));
        QCOMPARE(m_player->plan.levels[0].db, level::stepsDb(2));
        QCOMPARE(marks().size(), size_t(2));
        QCOMPARE(marks()[0].kind, EditMark::Kind::Gain);
        QCOMPARE(marks()[1].kind, EditMark::Kind::FadeOut);
        trigger("EditGainDown");
        QCOMPARE(form().edits().edits().size(), size_t(3));
    }

    // Another file with unwritten edits asks first: No keeps the file and
    // its edits, Yes opens the new one without them.
    void anotherFileAsksFirst() {
        setRange(10, 20);
        trigger("EditDelete");
        const int shown = MessageBox::instance().shownCount();
        MessageBox::instance().setNextAnswer(QMessageBox::No);
        dropFiles(form(), {m_source});
        QCOMPARE(MessageBox::instance().shownCount(), shown + 1);
        QCOMPARE(MessageBox::instance().lastText(), texts::kAskDropEdits);
        QCOMPARE(form().edits().edits().size(), size_t(1));
        QVERIFY(!m_player->calls.contains(QStringLiteral("open ") + m_source));
        MessageBox::instance().setNextAnswer(QMessageBox::Yes);
        dropFiles(form(), {m_source});
        QVERIFY(form().edits().empty());
        QVERIFY(marks().empty());
        QVERIFY(m_player->plan.empty());
        // Nothing unwritten: no question.
        dropFiles(form(), {m_source});
        QCOMPARE(MessageBox::instance().shownCount(), shown + 2);
    }

    // One gain written from the window is the command line's gain, byte for
    // byte; a fade, its fade; a deletion, its delete. Writing again asks
    // only when the bytes differ.
    void writtenLikeTheCommandLine() {
        const QString wav = m_dir.filePath(QStringLiteral("t.wav"));
        const QString mp3 = m_dir.filePath(QStringLiteral("t.mp3"));
        QCOMPARE(makeToneWav(wav, 3), 0);
        QCOMPARE(runProgram(QStringLiteral("lame"), {"--quiet", "-b", "128", wav, mp3}), 0);
        dropFiles(form(), {mp3});
        QVERIFY(form().edits().empty());
        activate();
        setRange(20, 60);
        trigger("EditGainUp");
        trigger("EditWrite");
        QTRY_VERIFY(!form().operating());
        const QString edited = m_dir.filePath(QStringLiteral("t-edit.mp3"));
        QVERIFY(pane(form(), "Text2").contains(edited + QStringLiteral("に書き出しました")));
        QVERIFY(!form().edits().unwritten());
        const QString cli = m_dir.filePath(QStringLiteral("cli.mp3"));
        QCOMPARE(
            runProgram(QStringLiteral(SPLICORA_CLI), {"gain", mp3, "20", "60", "1.5", "-o", cli}),
            0);
        QCOMPARE(readFile(edited), readFile(cli));

        // The same bytes again: no question.
        const int shown = MessageBox::instance().shownCount();
        trigger("EditWrite");
        QTRY_VERIFY(!form().operating());
        QCOMPARE(MessageBox::instance().shownCount(), shown);

        // Other bytes: the question, and No keeps the file.
        trigger("EditUndo");
        setRange(30, 90);
        trigger("EditFadeIn");
        MessageBox::instance().setNextAnswer(QMessageBox::No);
        trigger("EditWrite");
        QTRY_VERIFY(!form().operating());
        QCOMPARE(MessageBox::instance().shownCount(), shown + 1);
        QVERIFY(pane(form(), "Text2").endsWith(texts::kEditsNotOverwritten + "\r\n"));
        QCOMPARE(readFile(edited), readFile(cli));
        QVERIFY(form().edits().unwritten());
        MessageBox::instance().setNextAnswer(QMessageBox::Yes);
        trigger("EditWrite");
        QTRY_VERIFY(!form().operating());
        QCOMPARE(
            runProgram(QStringLiteral(SPLICORA_CLI), {"fade", "--in", mp3, "30", "90", "-o", cli}),
            0);
        QCOMPARE(readFile(edited), readFile(cli));

        // One deletion: the command line's delete of the frames the range
        // controls show.
        trigger("EditUndo");
        setRange(40, 70);
        QTest::keyClick(m_form, Qt::Key_Delete);
        MessageBox::instance().setNextAnswer(QMessageBox::Yes);
        trigger("EditWrite");
        QTRY_VERIFY(!form().operating());
        QVERIFY(pane(form(), "Text2")
                    .contains(QStringLiteral("削除: フレーム 40-70\r\n") + edited +
                              QStringLiteral("に書き出しました")));
        QCOMPARE(runProgram(QStringLiteral(SPLICORA_CLI), {"delete", mp3, "40", "70", "-o", cli}),
                 0);
        QCOMPARE(readFile(edited), readFile(cli));

        // A gain and a deletion: the command line's gain, then its delete.
        setRange(10, 90);
        trigger("EditGainDown");
        MessageBox::instance().setNextAnswer(QMessageBox::Yes);
        trigger("EditWrite");
        QTRY_VERIFY(!form().operating());
        const QString gained = m_dir.filePath(QStringLiteral("gained.mp3"));
        QCOMPARE(runProgram(QStringLiteral(SPLICORA_CLI),
                            {"gain", mp3, "10", "90", "-1.5", "-o", gained}),
                 0);
        QCOMPARE(
            runProgram(QStringLiteral(SPLICORA_CLI), {"delete", gained, "40", "70", "-o", cli}), 0);
        QCOMPARE(readFile(edited), readFile(cli));
    }
};

QTEST_MAIN(WindowEditsTest)
#include "window_edits_test.moc"
