// The window with the recording fake player: the start state after Load,
// the log, Qt's texts in Japanese, the controls' fit and the window's place
// on the screen.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTreeView>
#include <QtTest>

#include "controls.h"
#include "fake_media_player.h"
#include "translations.h"
#include "window_fixture.h"

using namespace splicora::window;
using namespace splicora::window::test;
using splicora::player::FakeMediaPlayer;

class WindowFormTest : public WindowFixture {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        writeAudioFiles();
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

    // Every caption fits its control whole, on one line where the control
    // holds one line; run at 1x and 2x.
    void captionsFitTheirControls() {
        FakeMediaPlayer player;
        Form1 form(&player, options());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        for (QWidget* w : form.findChildren<QWidget*>()) {
            if (!w->isVisibleTo(&form)) continue;
            QVERIFY2(captionFits(w), qPrintable(w->objectName()));
            // And the control itself lies inside its parent.
            QVERIFY2(w->parentWidget()->contentsRect().contains(w->geometry()),
                     qPrintable(w->objectName()));
        }
        // The long option's caption takes a smaller font there, and there only.
        QVERIFY(control(form, "Check2")->font().pointSizeF() < 9.0);
        QCOMPARE(control(form, "Check1")->font().pointSizeF(), 9.0);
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
