// Range selection and previews, with the recording fake player and a
// 500-frame file (S = 13 s / 500 = 0.026 s).
#include <QToolButton>
#include <QtTest>

#include "controls.h"
#include "dialogs.h"
#include "fake_media_player.h"
#include "range_rules.h"
#include "spin_control.h"
#include "window_fixture.h"

using namespace splicora::window;
using namespace splicora::window::test;
using splicora::player::FakeMediaPlayer;

namespace {

// Prints with 17 significant digits so that a double reads back unchanged, so an expected call
// string is formatted from the same product as the window's, such as 501 * s, and the two compare
// equal.
QString num(double v) { return QString::number(v, 'g', 17); }

}  // namespace

// Tests range selection and previews on a freshly loaded 500-frame source. Every player call the
// window makes is read from the fake player's call list, which a test clears just before the step
// it checks.
class WindowRangeTest : public LoadedWindowFixture {
    Q_OBJECT

    QString caption(const char* name) { return control<QLabel>(form(), name)->text(); }

    // Types text into the box shown by a click on its label, then Enter or not.
    void typeEntry(const char* label, const char* box, const QString& text, bool enter) {
        // A click on the label shows its entry box. Clearing the box first keeps any earlier text
        // from being prepended to what is typed; without Enter the typed text is never submitted.
        QTest::mouseClick(control(form(), label), Qt::LeftButton);
        auto* edit = control<QLineEdit>(form(), box);
        QVERIFY(edit->isVisible());
        edit->clear();
        QTest::keyClicks(edit, text);
        if (enter) QTest::keyClick(edit, Qt::Key_Return);
    }

  private slots:
    // The source is written once for the whole run; each test then reopens it.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        writeSource();
    }

    // Each test starts from a fresh load with the range at 1 to 500, the values the rejected
    // entries below fall back to.
    void init() { openSource(); }

    void cleanup() { closeSource(); }

    // Seconds are rounded half to even before being split into minutes: 75.5 and 76.5 both give
    // 76, 59.8 gives 60 and carries into one minute, and 3600 stays as 60 minutes.
    void minuteSecondText_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("75.4") << 75.4 << QStringLiteral("1分15秒");
        QTest::newRow("75.5 half to even") << 75.5 << QStringLiteral("1分16秒");
        QTest::newRow("76.5 half to even") << 76.5 << QStringLiteral("1分16秒");
        QTest::newRow("3600") << 3600.0 << QStringLiteral("60分0秒");
        QTest::newRow("59.8 carries") << 59.8 << QStringLiteral("1分0秒");
        QTest::newRow("119.5 carries") << 119.5 << QStringLiteral("2分0秒");
        QTest::newRow("0") << 0.0 << QStringLiteral("0分0秒");
    }

    void minuteSecondText() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(splicora::window::minuteSecondText(seconds), text);
    }

    // Start goes from 1 to 2, with its time at 2 * 0.026 s. End is already at 500, so up leaves it
    // there and down gives 499, whose 12.974 s shows as 0分13秒.
    void spinArrowsStepWithinTheRange() {
        QTest::mouseClick(up3()->upButton(), Qt::LeftButton);
        QCOMPARE(form().startFrame(), 2);
        QCOMPARE(caption("Label9"), QStringLiteral("2"));
        QCOMPARE(caption("Label7"), splicora::window::minuteSecondText(2 * 0.026));
        QTest::mouseClick(up4()->upButton(), Qt::LeftButton);  // at its maximum
        QCOMPARE(form().endFrame(), 500);
        QTest::mouseClick(up4()->downButton(), Qt::LeftButton);
        QCOMPARE(form().endFrame(), 499);
        QCOMPARE(caption("Label10"), QStringLiteral("499"));
        QCOMPARE(caption("Label8"), QStringLiteral("0分13秒"));
    }

    // A rejected entry keeps its box open and the frame unchanged. "1,000" in the start row is
    // read as 1000 and clamped to 499, but in the end row it is rejected. "0.4" is clamped to
    // frame 1 while the label keeps the typed text.
    void entries_data() {
        QTest::addColumn<bool>("endRow");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("frame");      // the row's frame afterwards
        QTest::addColumn<QString>("label");  // the frame-number label afterwards
        QTest::newRow("start 499") << false << "499" << true << true << 499 << "499";
        QTest::newRow("start 500") << false << "500" << true << false << 1 << "1";
        QTest::newRow("start 0") << false << "0" << true << false << 1 << "1";
        QTest::newRow("start empty") << false << "" << true << false << 1 << "1";
        QTest::newRow("start 12 without Enter") << false << "12" << false << false << 1 << "1";
        QTest::newRow("start 2.5 half to even") << false << "2.5" << true << true << 2 << "2";
        QTest::newRow("start 1,000 clamped") << false << "1,000" << true << true << 499 << "499";
        QTest::newRow("start 0.4 clamped, value held")
            << false << "0.4" << true << true << 1 << "0.4";
        QTest::newRow("start not a number") << false << "12a" << true << false << 1 << "1";
        QTest::newRow("end 1") << true << "1" << true << false << 500 << "500";
        QTest::newRow("end 500, value held") << true << "500" << true << true << 500 << "500";
        QTest::newRow("end 250") << true << "250" << true << true << 250 << "250";
        QTest::newRow("end 501") << true << "501" << true << false << 500 << "500";
        QTest::newRow("end 1,000 leading 1") << true << "1,000" << true << false << 500 << "500";
    }

    void entries() {
        QFETCH(bool, endRow);
        QFETCH(QString, text);
        QFETCH(bool, enter);
        QFETCH(bool, accepted);
        QFETCH(int, frame);
        QFETCH(QString, label);
        // Sets the C locale, so "2.5" and "1,000" parse the same on any machine.
        QLocale::setDefault(QLocale::c());
        const char* labelName = endRow ? "Label10" : "Label9";
        const char* boxName = endRow ? "Text6" : "Text5";
        typeEntry(labelName, boxName, text, enter);
        QCOMPARE(control(form(), boxName)->isVisible(), !accepted);
        QCOMPARE(control(form(), labelName)->isVisible(), accepted);
        QCOMPARE(endRow ? form().endFrame() : form().startFrame(), frame);
        QCOMPARE(caption(labelName), label);
        // Typing a frame must never reach the player.
        QVERIFY(m_player->calls.isEmpty());
    }

    // The box reopens with its last typed text, 40, not the spun value 7. It sits at its label's
    // top-left in form coordinates and has the same width.
    void entryBoxCoversItsLabelAndKeepsItsText() {
        QLocale::setDefault(QLocale::c());
        typeEntry("Label9", "Text5", QStringLiteral("40"), true);
        QCOMPARE(form().startFrame(), 40);
        up3()->setValue(7);
        QTest::mouseClick(control(form(), "Label9"), Qt::LeftButton);
        auto* box = control<QLineEdit>(form(), "Text5");
        QCOMPARE(box->text(), QStringLiteral("40"));
        QVERIFY(box->hasFocus());
        QLabel* label = control<QLabel>(form(), "Label9");
        QCOMPARE(box->geometry().topLeft(), label->mapTo(&form(), QPoint(0, 0)));
        QCOMPARE(box->width(), label->width());
        // Stepping while the box shows updates the hidden label.
        QTest::mouseClick(up3()->upButton(), Qt::LeftButton);
        // Spinning from 7 to 8 updates the label even while the box hides it.
        QCOMPARE(label->text(), QStringLiteral("8"));
        QVERIFY(label->isHidden());

        QTest::mouseClick(control(form(), "Label10"), Qt::LeftButton);
        QLabel* label10 = control<QLabel>(form(), "Label10");
        QCOMPARE(control(form(), "Text6")->geometry().topLeft(),
                 label10->mapTo(&form(), QPoint(0, 0)));
    }

    // With a 13 s length, S = 0.026 s, so 10 s gives 10 / 0.026 ≈ 384.6 and both frames become
    // 384. Position 0 gives start 1 and end 2, and 13.5 s gives 499 and 500. With no length no
    // frame changes, and only Label7 shows the time.
    void takePosition_data() {
        QTest::addColumn<double>("length");  // the player's length at the analysis
        QTest::addColumn<double>("position");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("time");  // Label7 after Command4 when no frame is set
        QTest::newRow("0 s") << 13.0 << 0.0 << 1 << 2 << QString();
        QTest::newRow("10 s, S = 0.026") << 13.0 << 10.0 << 384 << 384 << QString();
        QTest::newRow("end of media, clamped") << 13.0 << 13.5 << 499 << 500 << QString();
        QTest::newRow("no length: no frame")
            << 0.0 << 10.0 << 1 << 500 << QStringLiteral("0分10秒");
    }

    void takePosition() {
        QFETCH(double, length);
        QFETCH(double, position);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, time);
        // The length is set before the drop so that the reload's analysis uses it. Clearing the
        // calls after that leaves only the two position queries made by Command4 and Command5.
        m_player->lengthValue = length;
        dropFiles(form(), {m_source});
        m_player->positionValue = position;
        m_player->clear();
        QTest::mouseClick(control(form(), "Command4"), Qt::LeftButton);
        QTest::mouseClick(control(form(), "Command5"), Qt::LeftButton);
        QCOMPARE(m_player->calls,
                 QStringList({QStringLiteral("position"), QStringLiteral("position")}));
        QCOMPARE(form().startFrame(), start);
        QCOMPARE(form().endFrame(), end);
        QCOMPARE(caption("Label9"), QString::number(start));
        QCOMPARE(caption("Label10"), QString::number(end));
        if (!time.isEmpty()) QCOMPARE(caption("Label7"), time);
    }

    // Times are frame * S with no clamping or reordering. Command7 plays from the start to the 13
    // s media end. Command8 plays start to end, even when start is after end. Command10 plays the
    // 3 s before the end, here 1.3 - 3 = -1.7. Command11 plays the 3 s after frame 501, past the
    // media. Command9 only lifts the limits and rewinds, with no play.
    void previews_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QStringList>("calls");
        const double s = 0.026;
        QTest::newRow("Command7 from frame 1 begins at S")
            << "Command7" << 1 << 500
            << QStringList{"selectionStart=" + num(1 * s), "position=" + num(1 * s),
                           "selectionEnd=13", "play"};
        QTest::newRow("Command8 the range")
            << "Command8" << 10 << 250
            << QStringList{"selectionStart=" + num(10 * s), "selectionEnd=" + num(250 * s), "play"};
        QTest::newRow("Command8 start after end, as computed")
            << "Command8" << 300 << 200
            << QStringList{"selectionStart=" + num(300 * s), "selectionEnd=" + num(200 * s),
                           "play"};
        QTest::newRow("Command10 negative start")
            << "Command10" << 1 << 50
            << QStringList{"selectionStart=" + num(50 * s - 3), "selectionEnd=" + num(50 * s),
                           "play"};
        QTest::newRow("Command11 past the media")
            << "Command11" << 1 << 500
            << QStringList{"selectionStart=" + num(501 * s), "position=" + num(501 * s),
                           "selectionEnd=" + num(501 * s + 3), "play"};
        QTest::newRow("Command9 lifts the limits")
            << "Command9" << 10 << 250
            << QStringList{"selectionStart=-1", "selectionEnd=13", "position=0"};
    }

    // The calls are cleared after setRange, so only the button's own calls are compared.
    void previews() {
        QFETCH(QString, button);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QStringList, calls);
        setRange(start, end);
        m_player->clear();
        QTest::mouseClick(control(form(), button.toLatin1().constData()), Qt::LeftButton);
        QCOMPARE(m_player->calls, calls);
    }

    // Command7 swaps itself for the stop button. The playing state sets playing() to -1 with no
    // player call, and states 1 and 3 change nothing.
    void togglePairAndStateChanges() {
        setRange(10, 250);
        auto* play = control(form(), "Command7");
        auto* stop = control(form(), "Command2");
        QTest::mouseClick(play, Qt::LeftButton);
        QVERIFY(stop->isVisible());
        QVERIFY(play->isHidden());
        m_player->clear();

        m_player->raiseState(FakeMediaPlayer::kPlaying);
        QCOMPARE(form().playing(), int16_t(-1));
        QVERIFY(m_player->calls.isEmpty());
        // Other states are ignored.
        m_player->raiseState(1);
        m_player->raiseState(3);
        QCOMPARE(form().playing(), int16_t(-1));
        QVERIFY(m_player->calls.isEmpty());
        // Command9 while playing: only the limits and the position.
        QTest::mouseClick(control(form(), "Command9"), Qt::LeftButton);
        QCOMPARE(form().playing(), int16_t(-1));
        QVERIFY(stop->isVisible());
        m_player->clear();

        // Playback ends at the selection end: back to the start frame, the pair stays.
        m_player->raiseState(FakeMediaPlayer::kStopped);
        QCOMPARE(form().playing(), int16_t(0));
        QCOMPARE(m_player->calls, QStringList({"position=" + num(10 * 0.026)}));
        QVERIFY(stop->isVisible());

        // A load leaves the pair as it is.
        dropFiles(form(), {m_source});
        QVERIFY(stop->isVisible());
        m_player->clear();
        // Only a click on stop sends stop to the player and swaps the pair back.
        QTest::mouseClick(stop, Qt::LeftButton);
        QCOMPARE(m_player->calls, QStringList({QStringLiteral("stop")}));
        QVERIFY(play->isVisible());
        QVERIFY(stop->isHidden());

        // The previews of the range leave the pair alone.
        QTest::mouseClick(control(form(), "Command8"), Qt::LeftButton);
        QVERIFY(play->isVisible());
    }

    // Uses a separate window with its own settings file, so the fixture's window and settings are
    // untouched. Before any analysis, the stop state sets playing() to 0 without seeking.
    void stateZeroBeforeAnyAnalysisLeavesThePosition() {
        FakeMediaPlayer player;
        Form1Options o;
        o.settingsPath = m_dir.filePath(QStringLiteral("other.ini"));
        Form1 fresh(&player, o);
        player.raiseState(FakeMediaPlayer::kPlaying);
        player.raiseState(FakeMediaPlayer::kStopped);
        QCOMPARE(fresh.playing(), int16_t(0));
        QVERIFY(player.calls.isEmpty());
    }

    // Up, up, down takes the start from 1 to 2. Down on the end spin control takes it from 500 to
    // 499.
    void spinControlsTakeTheArrowKeys() {
        up3()->setFocus();
        QTest::keyClick(up3(), Qt::Key_Up);
        QTest::keyClick(up3(), Qt::Key_Up);
        QTest::keyClick(up3(), Qt::Key_Down);
        QCOMPARE(form().startFrame(), 2);
        QTest::keyClick(up4(), Qt::Key_Down);
        QCOMPARE(form().endFrame(), 499);
    }
};

// The .moc include is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(WindowRangeTest)
#include "window_range_test.moc"
