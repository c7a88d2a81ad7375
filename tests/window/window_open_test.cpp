// The two roads of opening a file, with the recording fake player: the drop
// on the path box and the open dialog, scripted and real.
#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QTimer>
#include <QtTest>

#include "controls.h"
#include "dialogs.h"
#include "fake_media_player.h"
#include "window_fixture.h"

using namespace splicora::window;
using namespace splicora::window::test;
using splicora::player::FakeMediaPlayer;

class WindowOpenTest : public WindowFixture {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        writeAudioFiles();
    }

    void dialogLoadStopsThePlayerFirstAndPlaysWhenAsked() {
        FakeMediaPlayer player;
        player.lengthValue = 13.0;
        Form1 form(&player, options());
        control<CheckBox>(form, "Check2")->setValue(1);
        player.raiseState(FakeMediaPlayer::kPlaying);
        QCOMPARE(form.playing(), int16_t(-1));
        player.clear();

        FileDialog::instance().setNextFileName(m_plain);
        QTest::mouseClick(control(form, "Command1"), Qt::LeftButton);
        QCOMPARE(FileDialog::instance().lastFilter(),
                 QStringLiteral("(*.mp2;*.mp3;*.mpa)|*.mp2;*.mp3;*.mpa"));
        QCOMPARE(player.calls,
                 QStringList({QStringLiteral("stop"), QStringLiteral("open ") + m_plain,
                              QStringLiteral("length"), QStringLiteral("length"),
                              QStringLiteral("play")}));
        QCOMPARE(pane(form, "Text4"), kTagPaneNoTag);
        QCOMPARE(pane(form, "Text1"), infoPane500(500 * 417));
        QCOMPARE(pane(form, "Text2"),
                 QStringLiteral("Mpeg Audio情報取得\r\nフレーム解析中\r\nフレーム解析終了\r\n"));
        QCOMPARE(enabledCount(form), 12);
        QCOMPARE(form.lastFrameLen(), 417);

        // The previous name is offered again; a cancel then changes nothing.
        player.clear();
        FileDialog::instance().setNextCancel();
        QTest::mouseClick(control(form, "Command1"), Qt::LeftButton);
        QCOMPARE(FileDialog::instance().lastOfferedName(), m_plain);
        QCOMPARE(player.calls, QStringList({QStringLiteral("stop")}));  // still flagged as playing
        QCOMPARE(enabledCount(form), 12);
        QCOMPARE(control<QLabel>(form, "Label10")->text(), QStringLiteral("500"));

        // A greyed Check2 does not play.
        player.raiseState(FakeMediaPlayer::kStopped);
        control<CheckBox>(form, "Check2")->setValue(2);
        player.clear();
        FileDialog::instance().setNextFileName(m_plain);
        QTest::mouseClick(control(form, "Command1"), Qt::LeftButton);
        QVERIFY(!player.calls.contains(QStringLiteral("play")));
        QVERIFY(!player.calls.contains(QStringLiteral("stop")));
    }

    // The real dialog: one filter entry for the three kinds, the previous name
    // offered again, and a cancel that loads nothing.
    void realDialogOffersThePreviousName() {
        FakeMediaPlayer player;
        Form1 form(&player, options());
        FileDialog::instance().setNextFileName(m_plain);  // becomes the previous name
        FileDialog::instance().getOpenFileName(&form, QStringLiteral("(*.ini)|*.ini"));
        QStringList filters;
        QStringList selected;
        QTimer::singleShot(0, &form, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            filters = dialog->nameFilters();
            selected = dialog->selectedFiles();
            dialog->reject();
        });
        QTest::mouseClick(control(form, "Command1"), Qt::LeftButton);
        QCOMPARE(filters, QStringList({QStringLiteral("(*.mp2;*.mp3;*.mpa) (*.mp2 *.mp3 *.mpa)")}));
        QCOMPARE(selected, QStringList({m_plain}));
        QVERIFY(player.calls.isEmpty());
        QCOMPARE(FileDialog::instance().previousName(), m_plain);
    }

    // A full path typed into the real dialog is taken by Enter, also among
    // names that share its beginning, with the completer's list up.
    void realDialogTakesTheTypedPathOnEnter() {
        QTemporaryDir folder;
        for (const char* name : {"syn_1.mp3", "syn_2.mp3", "syn_3.mp3", "syn_4.mp3", "other.mp3"}) {
            writeFile(folder, QString::fromLatin1(name), l3Frames(5));
        }
        const QString typed = folder.filePath(QStringLiteral("syn_3.mp3"));
        FakeMediaPlayer player;
        Form1 form(&player, options());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTimer::singleShot(0, &form, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            // Typing goes into the focused box of the active dialog, as a user's would.
            dialog->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            edit->setFocus();
            QTRY_VERIFY(edit->hasFocus());
            edit->clear();
            QTest::keyClicks(edit, typed);
            QWidget* popup = edit->completer() ? edit->completer()->popup() : nullptr;
            if (popup && popup->isVisible()) {
                // The list comes up under the pointer, which marks one of its names.
                auto* list = static_cast<QAbstractItemView*>(popup);
                list->setCurrentIndex(list->model()->index(0, 0));
                QTest::keyClick(popup, Qt::Key_Return);
            } else {
                QTest::keyClick(edit, Qt::Key_Return);
            }
            // Should the dialog still be up, it is closed so the test goes on.
            if (dialog->isVisible()) dialog->reject();
        });
        QTest::mouseClick(control(form, "Command1"), Qt::LeftButton);
        QCOMPARE(player.calls.value(0), QStringLiteral("open ") + typed);
    }

    void dropRoadChecksTheLastFourCharacters() {
        FakeMediaPlayer player;
        player.lengthValue = 13.0;
        Form1 form(&player, options());
        const QString upper = writeFile(m_dir, QStringLiteral("Song.MP3"), l3Frames(500));
        const QString notAudio = writeFile(m_dir, QStringLiteral("song.mp3.txt"), l3Frames(500));

        const int shown = MessageBox::instance().shownCount();
        MessageBox::instance().setNextAnswer(QMessageBox::Ok);
        dropFiles(form, {notAudio});
        QCOMPARE(MessageBox::instance().shownCount(), shown + 1);
        QCOMPARE(MessageBox::instance().lastText(), QStringLiteral("Mpeg Audioではありません"));
        QCOMPARE(MessageBox::instance().lastTitle(), QStringLiteral("Splicora"));
        QCOMPARE(MessageBox::instance().lastIcon(), QMessageBox::NoIcon);
        QCOMPARE(MessageBox::instance().lastButtons(),
                 QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(player.calls.isEmpty());

        // Dragged text carries no file list: ignored.
        dropText(form, QStringLiteral("/tmp/x.mp3"));
        QVERIFY(player.calls.isEmpty());
        QCOMPARE(MessageBox::instance().shownCount(), shown + 1);

        // Any case; only the first of several files; the path as it came.
        dropFiles(form, {upper, m_plain, notAudio});
        QCOMPARE(player.calls.first(), QStringLiteral("open ") + upper);
        QCOMPARE(player.calls.count(QStringLiteral("open ") + m_plain), 0);
        QCOMPARE(control<QLineEdit>(form, "Text3")->text(), upper);
        QCOMPARE(enabledCount(form), 12);

        // A drop while the player plays stops nothing.
        player.raiseState(FakeMediaPlayer::kPlaying);
        player.clear();
        dropFiles(form, {m_plain});
        QCOMPARE(player.calls.first(), QStringLiteral("open ") + m_plain);
        QVERIFY(!player.calls.contains(QStringLiteral("stop")));
    }

    // Only the path box takes drops: the panes, the log and the entry boxes
    // refuse a dragged file and keep their text.
    void dropsOnlyOnThePathBox() {
        FakeMediaPlayer player;
        Form1 form(&player, options());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(m_plain)});
        for (const char* name : {"Text1", "Text2", "Text4", "Text5", "Text6", "Label4"}) {
            QWidget* target = control(form, name);
            if (auto* pane = qobject_cast<QPlainTextEdit*>(target)) target = pane->viewport();
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QCoreApplication::sendEvent(target, &enter);
            QVERIFY2(!enter.isAccepted(), name);
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &drop);
            QVERIFY2(!drop.isAccepted(), name);
        }
        for (const char* name : {"Text1", "Text2", "Text4"}) QCOMPARE(pane(form, name), QString());
        QVERIFY(control<QLineEdit>(form, "Text5")->text().isEmpty());
        QVERIFY(player.calls.isEmpty());
    }

    // A file over 2 GiB is refused with the analysis's line before the player
    // is handed it (it would read all of it first): the previous file's panes
    // and controls go at once.
    void overTwoGiBRefusedBeforeThePlayerOpens() {
        FakeMediaPlayer player;
        player.lengthValue = 13.0;
        Form1 form(&player, options());
        dropFiles(form, {m_plain});
        QCOMPARE(enabledCount(form), 12);
        const QString big = m_dir.filePath(QStringLiteral("big.mp3"));
        {
            QFile f(big);  // sparse: nothing is written
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(qint64(1) << 31));
        }
        player.clear();
        dropFiles(form, {big});
        QCOMPARE(player.calls, QStringList());
        QCOMPARE(control<QLineEdit>(form, "Text3")->text(), big);
        QCOMPARE(pane(form, "Text2"),
                 QStringLiteral("ファイルサイズが2GB(2147483647バイト)を超えているため、"
                                "解析できません。\r\n"));
        QCOMPARE(pane(form, "Text1"), QString());
        QCOMPARE(pane(form, "Text4"), QString());
        QCOMPARE(enabledCount(form), 0);
        QFile::remove(big);
    }

    // The program's FILE argument takes the drop road: an MPEG audio name is
    // analysed, any other gets the drop's message.
    void fileArgumentOpensAsADrop() {
        FakeMediaPlayer player;
        player.lengthValue = 13.0;
        Form1 form(&player, options());
        form.dropPath(m_plain);
        QCOMPARE(control<QLineEdit>(form, "Text3")->text(), m_plain);
        QCOMPARE(enabledCount(form), 12);
        const int shown = MessageBox::instance().shownCount();
        MessageBox::instance().setNextAnswer(QMessageBox::Ok);
        form.dropPath(m_dir.filePath(QStringLiteral("notes.txt")));
        QCOMPARE(MessageBox::instance().shownCount(), shown + 1);
        QCOMPARE(MessageBox::instance().lastText(), QStringLiteral("Mpeg Audioではありません"));
        QCOMPARE(control<QLineEdit>(form, "Text3")->text(), m_plain);
    }
};

QTEST_MAIN(WindowOpenTest)
#include "window_open_test.moc"
