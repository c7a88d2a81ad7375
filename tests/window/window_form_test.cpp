// The window with the recording fake player: the start state after Load, the
// two roads of opening a file, the analysis host, the log, Qt's texts in
// Japanese and the controls' fit.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include "controls.h"
#include "dialogs.h"
#include "fake_media_player.h"
#include "frame_index_model.h"
#include "settings.h"
#include "spin_control.h"
#include "translations.h"
#include "window_test_support.h"

using namespace splicora::window;
using namespace splicora::window::test;
using splicora::player::FakeMediaPlayer;

namespace {

const QString kTagPaneWithTag =
    QStringLiteral("ID3v1タグ         :あり\r\nWAVEヘッダー      :なし\r\n");
const QString kTagPaneNoTag =
    QStringLiteral("ID3v1タグ         :なし\r\nWAVEヘッダー      :なし\r\n");

QString infoPane500(int fileSize) {
    return QStringLiteral(
               "オーディオ種類    : MPEG Layer III\r\n"
               "ビットレート      : 128kb/s\r\n"
               "サンプリングレート：44100Hz\r\n"
               "チャンネルモード  ：Joint stereo\r\n"
               "演奏時間          ：0分13秒\r\n"
               "ファイルサイズ    ：%1\r\n"
               "バイト数/フレーム ：418\r\n"
               "総フレーム数      ：500\r\n")
        .arg(fileSize);
}

}  // namespace

class WindowFormTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_plain;   // 500 frames, nothing else
    QString m_tagged;  // 500 frames and an ID3v1 tag

    Form1Options options(const QString& settingsName = QStringLiteral("splcra.ini")) {
        Form1Options o;
        o.settingsPath = m_dir.filePath(settingsName);
        QFile::remove(o.settingsPath);
        return o;
    }

  private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_plain = writeFile(m_dir, QStringLiteral("plain.mp3"), l3Frames(500));
        m_tagged = writeFile(m_dir, QStringLiteral("tagged.mp3"), l3Frames(500) + id3v1());
    }

    void loadLeavesTheStartState() {
        FakeMediaPlayer player;
        Form1 form(&player, options());
        QCOMPARE(form.windowTitle(), QStringLiteral("Splicora v1.02"));
        QCOMPARE(form.size(), QSize(419, 460));  // 6285 x 6900 units of 1/1440 inch
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!form.windowIcon().isNull());

        QCOMPARE(control<QLabel>(form, "Label4")->text(), QStringLiteral("ファイル名 (D&D対応)"));
        QCOMPARE(control<QPushButton>(form, "Command1")->text(), QStringLiteral("Mpeg Audio 読込"));
        QCOMPARE(control(form, "Text3")->toolTip(), QStringLiteral("D&Dに対応しています"));
        QCOMPARE(control(form, "Label9")->toolTip(),
                 QStringLiteral("クリックで直接入力ができます"));
        QCOMPARE(control(form, "Command3")->toolTip(), QStringLiteral("置き換え（書き戻し）"));
        const QStringList about = control<QLabel>(form, "Label6")->text().split(u'\n');
        QVERIFY(about.size() >= 3);
        QVERIFY(!about[0].isEmpty());
        QCOMPARE(about[1], QString());
        QCOMPARE(about[2], QStringLiteral("Splicora v1.02"));

        // The panes' fixed-pitch family, served by its stand-in.
        const QFont paneFont = control(form, "Text1")->font();
        QCOMPARE(paneFont.family(), QStringLiteral("ＭＳ ゴシック"));
        QCOMPARE(paneFont.pointSize(), 9);
        QCOMPARE(QFontInfo(paneFont).family(), QStringLiteral("IPAGothic"));

        for (const char* name : {"Text1", "Text2", "Text4"}) QCOMPARE(pane(form, name), QString());
        for (const char* name : {"Label7", "Label8", "Label9", "Label10"})
            QCOMPARE(control<QLabel>(form, name)->text(), QString());
        QCOMPARE(control<QLineEdit>(form, "Text3")->text(), QString());
        for (const char* name : {"Text5", "Text6", "Command2", "ListView2"})
            QVERIFY2(control(form, name)->isHidden(), name);
        QCOMPARE(enabledCount(form), 0);
        for (const char* name : {"Command1", "Text3", "Check1", "Check2"})
            QVERIFY2(control(form, name)->isEnabled(), name);
        QCOMPARE(control<CheckBox>(form, "Check1")->value(), 0);
        QCOMPARE(control<CheckBox>(form, "Check2")->value(), 0);
        QCOMPARE(form.playing(), int16_t(0));
        auto* list = control<QTreeView>(form, "ListView2");
        QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Loc"));

        // The Tab order, as the focus chain runs from Command1.
        const QStringList order = {"Command1", "Text1",     "Text3",    "Text2",    "MediaPlayer1",
                                   "Command4", "Command5",  "Command2", "Command8", "Command7",
                                   "Command6", "Command3",  "UpDown3",  "UpDown4",  "Command9",
                                   "Text4",    "Command10", "Text5",    "Text6",    "Command11",
                                   "Check1",   "Check2"};
        QStringList chain;  // each Tab stop by the listed control that is it or holds it
        QWidget* w = control(form, "Command1");
        do {
            QWidget* listed = w;
            while (listed && !order.contains(listed->objectName())) listed = listed->parentWidget();
            if (listed && (w->focusPolicy() & Qt::TabFocus) &&
                (chain.isEmpty() || chain.last() != listed->objectName()))
                chain << listed->objectName();
            w = w->nextInFocusChain();
        } while (w != control(form, "Command1"));
        QCOMPARE(chain, order);

        // Before any analysis a click on a frame-number label does nothing.
        QTest::mouseClick(control(form, "Label9"), Qt::LeftButton);
        QVERIFY(control(form, "Text5")->isHidden());
        QVERIFY(player.calls.isEmpty());
    }

    void mesOutAppendsAfterWhatTheUserTyped() {
        FakeMediaPlayer player;
        Form1 form(&player, options());
        form.mes_out(QStringLiteral("A"));
        form.mes_out(QStringLiteral("B"));
        QCOMPARE(pane(form, "Text2"), QStringLiteral("A\r\nB\r\n"));

        auto* log = control<QPlainTextEdit>(form, "Text2");
        log->setPlainText(QStringLiteral("typed"));
        QTextCursor c = log->textCursor();
        c.setPosition(1);
        c.setPosition(3, QTextCursor::KeepAnchor);  // "yp" selected
        log->setTextCursor(c);
        form.mes_out(QStringLiteral("行"));
        QCOMPARE(pane(form, "Text2"), QStringLiteral("typed行\r\n"));
        QCOMPARE(log->textCursor().position(), log->toPlainText().size());
    }

    void dropLoadFillsPanesAndEnables() {
        FakeMediaPlayer player;
        player.lengthValue = 13.0;
        Form1 form(&player, options());
        dropFiles(form, {m_tagged});

        QCOMPARE(control<QLineEdit>(form, "Text3")->text(), m_tagged);
        QCOMPARE(pane(form, "Text4"), kTagPaneWithTag);
        QCOMPARE(pane(form, "Text1"), infoPane500(500 * 417 + 128));
        QCOMPARE(pane(form, "Text2"),
                 QStringLiteral("Mpeg Audio情報取得\r\n"
                                "フレーム解析中\r\n"
                                "501フレーム目に想定外のヘッダー情報があります。\r\n"
                                "(0x32E75)\r\n"
                                "0分13秒で解析を終わります\r\n"
                                "\r\n"
                                "フレーム解析終了\r\n"));
        QCOMPARE(player.calls, QStringList({QStringLiteral("open ") + m_tagged,
                                            QStringLiteral("length"), QStringLiteral("length")}));
        QCOMPARE(enabledCount(form), 12);
        QVERIFY(control(form, "Command2")->isHidden());
        QVERIFY(!control(form, "Command7")->isHidden());

        QCOMPARE(form.frameIndex().count(), 500);
        QCOMPARE(*form.frameIndex().entry(1), 1);
        QCOMPARE(*form.frameIndex().entry(500), 1 + 417 * 499);
        QCOMPARE(control<QTreeView>(form, "ListView2")->model()->rowCount(), 500);
        QCOMPARE(form.lastFrameLen(), 417);
        QCOMPARE(form.headSkip(), 0);
        QCOMPARE(form.calcSeconds(), 13);
        QCOMPARE(form.mediaSeconds(), 13.0);
        QCOMPARE(form.secPerFrame(), 13.0 / 500);

        auto* up3 = control<SpinControl>(form, "UpDown3");
        auto* up4 = control<SpinControl>(form, "UpDown4");
        QCOMPARE(up3->minimum(), 1);
        QCOMPARE(up3->maximum(), 499);
        QCOMPARE(up3->value(), 1);
        QCOMPARE(up4->minimum(), 2);
        QCOMPARE(up4->maximum(), 500);
        QCOMPARE(up4->value(), 500);
        QCOMPARE(form.startFrame(), 1);
        QCOMPARE(form.endFrame(), 500);
        QCOMPARE(control<QLabel>(form, "Label9")->text(), QStringLiteral("1"));
        QCOMPARE(control<QLabel>(form, "Label10")->text(), QStringLiteral("500"));
        QCOMPARE(control<QLabel>(form, "Label7")->text(), QStringLiteral("0分0秒"));
        QCOMPARE(control<QLabel>(form, "Label8")->text(), QStringLiteral("0分13秒"));
        QCOMPARE(control<QLineEdit>(form, "Text5")->text(), QStringLiteral("1"));
        QCOMPARE(control<QLineEdit>(form, "Text6")->text(), QStringLiteral("500"));
        const int progress = control<QProgressBar>(form, "ProgressBar1")->value();
        QVERIFY(progress > 0 && progress < 100);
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

    void earlyStopsDisableTheTwelve_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("lastLogLine");
        QTest::addColumn<QString>("label10");  // after a complete load of 500 frames
        const char reserved[4] = {char(0xFF), char(0xFB), char(0x9C), char(0x64)};
        const char freeRate[4] = {char(0xFF), char(0xFB), char(0x00), char(0x64)};
        const char rate320[4] = {char(0xFF), char(0xFB), char(0xE0), char(0x64)};
        QTest::newRow("reserved sampling rate")
            << frame(reserved, 417).repeated(10)
            << QStringLiteral("サンプリング周波数がreservです。解析を中断します。")
            << QStringLiteral("500");
        QTest::newRow("free bitrate")
            << frame(freeRate, 417).repeated(10)
            << QStringLiteral("ビットレートが不明なため、処理を中断します。(0 2)")
            << QStringLiteral("500");
        // The second frame's bitrate differs: the scan stops at frame 3 and the
        // check fails.
        QTest::newRow("changing bitrate")
            << l3Frames(1) + frame(rate320, 1044) + QByteArray(200000, 'x')
            << QStringLiteral("想定外のフレームサイズです。\r\n") << QStringLiteral("0");
    }

    void earlyStopsDisableTheTwelve() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, lastLogLine);
        QFETCH(QString, label10);
        FakeMediaPlayer player;
        player.lengthValue = 13.0;
        Form1 form(&player, options());
        dropFiles(form, {m_plain});
        QCOMPARE(enabledCount(form), 12);

        const QString bad = writeFile(m_dir, QStringLiteral("bad.mp3"), bytes);
        dropFiles(form, {bad});
        QCOMPARE(enabledCount(form), 0);
        QVERIFY2(pane(form, "Text2").endsWith(lastLogLine + QStringLiteral("\r\n")),
                 qPrintable(pane(form, "Text2")));
        QCOMPARE(control<QLabel>(form, "Label10")->text(), label10);
        QCOMPARE(control<QLineEdit>(form, "Text3")->text(), bad);
    }

    void filesThatCannotBeOpenedStopWithOneLogLine() {
        FakeMediaPlayer player;
        player.lengthValue = 13.0;
        Form1 form(&player, options());
        dropFiles(form, {m_plain});
        QCOMPARE(enabledCount(form), 12);

        // The player cannot open it.
        const QString missing = m_dir.filePath(QStringLiteral("missing.mp3"));
        player.openResult = false;
        player.clear();
        dropFiles(form, {missing});
        QCOMPARE(enabledCount(form), 0);
        QCOMPARE(player.calls, QStringList({QStringLiteral("open ") + missing}));
        QCOMPARE(pane(form, "Text2"),
                 QStringLiteral("プレーヤーでファイルを開けません。解析を中断します。(") + missing +
                     QStringLiteral(")\r\n"));
        QCOMPARE(pane(form, "Text1"), QString());

        // The player opens it, reading its bytes fails: a folder named x.mp3.
        player.openResult = true;
        dropFiles(form, {m_plain});
        QCOMPARE(enabledCount(form), 12);
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder.mp3")));
        FileDialog::instance().setNextFileName(m_dir.filePath(QStringLiteral("folder.mp3")));
        QTest::mouseClick(control(form, "Command1"), Qt::LeftButton);
        QCOMPARE(enabledCount(form), 0);
        const QStringList lines =
            pane(form, "Text2").split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(QStringLiteral("ファイルを開けません。")),
                 qPrintable(lines[0]));
    }

    void fileOver2GiBIsRefused() {
        FakeMediaPlayer player;
        player.lengthValue = 13.0;
        Form1 form(&player, options());
        dropFiles(form, {m_plain});
        QCOMPARE(enabledCount(form), 12);
        const QString huge = m_dir.filePath(QStringLiteral("huge.mp3"));
        {
            QFile f(huge);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(3LL << 30));  // sparse
        }
        dropFiles(form, {huge});
        QCOMPARE(enabledCount(form), 0);
        QCOMPARE(
            pane(form, "Text2"),
            QStringLiteral(
                "ファイルサイズが2GB(2147483647バイト)を超えているため、解析できません。\r\n"));
        QFile::remove(huge);
    }

    void singleFrameAndZeroLength() {
        FakeMediaPlayer player;
        player.lengthValue = 0.0;
        Form1 form(&player, options());
        const QString one = writeFile(m_dir, QStringLiteral("one.mp3"), l3Frames(1));
        dropFiles(form, {one});
        QCOMPARE(enabledCount(form), 12);
        auto* up3 = control<SpinControl>(form, "UpDown3");
        auto* up4 = control<SpinControl>(form, "UpDown4");
        QVERIFY(up3->maximum() >= up3->minimum());
        QVERIFY(up4->maximum() >= up4->minimum());
        QCOMPARE(form.startFrame(), 1);
        QCOMPARE(form.endFrame(), 1);
        QCOMPARE(form.secPerFrame(), 0.0);
        QCOMPARE(control<QLabel>(form, "Label7")->text(), QStringLiteral("0分0秒"));
    }

    // A drop during the scan waits for the running analysis; closing during
    // the scan stops it and still writes the settings.
    void secondLoadDuringAnAnalysisIsDeferred() {
        FakeMediaPlayer player;
        player.lengthValue = 13.0;
        Form1 form(&player, options());
        QTimer::singleShot(0, &form, [&] {
            QVERIFY(form.analysing());
            dropFiles(form, {m_tagged});
            // Still the first file's analysis.
            QCOMPARE(control<QLineEdit>(form, "Text3")->text(), m_plain);
        });
        form.kaiseki(m_plain);
        QVERIFY(!form.analysing());
        QCOMPARE(player.calls,
                 QStringList({QStringLiteral("open ") + m_plain, QStringLiteral("length"),
                              QStringLiteral("length"), QStringLiteral("open ") + m_tagged,
                              QStringLiteral("length"), QStringLiteral("length")}));
        QCOMPARE(control<QLineEdit>(form, "Text3")->text(), m_tagged);
        QCOMPARE(pane(form, "Text4"), kTagPaneWithTag);
        QCOMPARE(enabledCount(form), 12);
    }

    void closingDuringAnAnalysisStopsIt() {
        FakeMediaPlayer player;
        player.lengthValue = 13.0;
        const Form1Options o = options(QStringLiteral("closing.ini"));
        Form1 form(&player, o);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTimer::singleShot(0, &form, [&] {
            dropFiles(form, {m_tagged});  // deferred, and then dropped with the close
            form.close();
        });
        form.kaiseki(m_plain);
        QVERIFY(!form.analysing());
        QVERIFY(!form.isVisible());
        QCOMPARE(enabledCount(form), 0);
        QCOMPARE(player.calls.count(QStringLiteral("open ") + m_tagged), 0);
        QVERIFY(QFileInfo::exists(o.settingsPath));
    }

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

    // Qt's own buttons speak Japanese, whatever the desktop's language.
    void qtTextsAreJapanese() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(installJapaneseTranslations(*QCoreApplication::instance()));
        QMessageBox box(QMessageBox::Question, QString(), QString(),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Shortcut marks such as "(&Y)" may follow the word.
        QVERIFY(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("はい")));
        QVERIFY(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("いいえ")));
        QVERIFY(box.button(QMessageBox::Cancel)->text().startsWith(QStringLiteral("キャンセル")));
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QVERIFY2(buttons->button(QDialogButtonBox::Open)->text().contains(QStringLiteral("開く")),
                 qPrintable(buttons->button(QDialogButtonBox::Open)->text()));
    }

    // The info pane shows its eight lines whole; run at 1x and 2x.
    void infoPaneHoldsEightLines() {
        FakeMediaPlayer player;
        player.lengthValue = 13.0;
        Form1 form(&player, options());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        dropFiles(form, {m_plain});
        auto* info = control<QPlainTextEdit>(form, "Text1");
        QCOMPARE(info->blockCount(), 9);  // eight lines and the empty one after the last CR LF
        QTextCursor last(info->document()->findBlockByNumber(7));
        const QRect line = info->cursorRect(last);
        QVERIFY2(line.bottom() < info->viewport()->height(),
                 qPrintable(QStringLiteral("line 8 ends at %1, the pane shows %2")
                                .arg(line.bottom() + 1)
                                .arg(info->viewport()->height())));
        QCOMPARE(info->verticalScrollBar()->value(), 0);
    }

    // The time labels keep one line: a long time fits whole, a step smaller
    // when it must; one that cannot fit even so is cut short.
    void timeLabelsKeepOneLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QTest::newRow("short") << QStringLiteral("0分13秒") << true;
        QTest::newRow("1000 minutes and more") << QStringLiteral("1741分30秒") << true;
        QTest::newRow("the longest a frame can give") << QStringLiteral("35791394分7秒") << true;
        QTest::newRow("too long for any step")
            << QStringLiteral("1234567890123456789分0秒") << false;
    }

    void timeLabelsKeepOneLine() {
        QFETCH(QString, text);
        QFETCH(bool, whole);
        FakeMediaPlayer player;
        Form1 form(&player, options());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        for (const char* name : {"Label7", "Label8"}) {
            auto* label = control<OneLineLabel>(form, name);
            label->setText(text);
            QVERIFY(!label->wordWrap());
            QCOMPARE(label->shownText() == text, whole);
            QVERIFY(QFontMetrics(label->shownFont()).horizontalAdvance(label->shownText()) <=
                    label->contentsRect().width());
            QVERIFY(QFontMetrics(label->shownFont()).height() <= label->contentsRect().height());
        }
    }

    // An empty file has no leading bytes to log; a one-byte file has one.
    void noFrameLogsTheLeadingBytesThatAreThere_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("log");
        const QString start = QStringLiteral("Mpeg Audio情報取得\r\n");
        const QString noFrame =
            QStringLiteral("MPEGオーディオのフレームが見つかりません。解析を中断します。\r\n");
        QTest::newRow("empty") << QByteArray() << start + noFrame;
        QTest::newRow("one byte") << QByteArray("x")
                                  << start +
                                         QStringLiteral("先頭にタグ情報(1バイト)があります。\r\n") +
                                         noFrame;
    }

    void noFrameLogsTheLeadingBytesThatAreThere() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, log);
        FakeMediaPlayer player;
        Form1 form(&player, options());
        dropFiles(form, {writeFile(m_dir, QStringLiteral("noframe.mp3"), bytes)});
        QCOMPARE(pane(form, "Text2"), log);
        QCOMPARE(form.headSkip(), bytes.size());
    }

    void offScreenPositionComesBack() {
        FakeMediaPlayer player;
        writeFile(m_dir, QStringLiteral("far.ini"),
                  QByteArray(" 0 \r\n 0 \r\n-1500000 \r\n 3000000 \r\n"));
        Form1Options o;
        o.settingsPath = m_dir.filePath(QStringLiteral("far.ini"));
        Form1 form(&player, o);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.intersects(QRect(form.pos(), form.frameSize())),
                 qPrintable(QStringLiteral("%1,%2").arg(form.pos().x()).arg(form.pos().y())));
    }
};

QTEST_MAIN(WindowFormTest)
#include "window_form_test.moc"
