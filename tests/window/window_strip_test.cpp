// The player's strip in the window and the window's keys, with the recording
// fake player and a 500-frame file (S = 13 s / 500 = 0.026 s): a drag on the
// strip gives the range rows exactly what typing the frames would, a click
// still seeks, the range is tinted, the entry boxes take times and close on
// Escape, and the keys act when no text box has the focus.
#include <QtTest>

#include "fake_media_player.h"
#include "player_view.h"
#include "range_rules.h"
#include "spin_control.h"
#include "strip_view_math.h"
#include "texts.h"
#include "window_fixture.h"

using namespace splicora::window;
using namespace splicora::window::test;
using splicora::player::MediaPlayer;
using splicora::player::SeekBar;

namespace {
// What the range rows show: the frames, their labels and their times.
struct Rows {
    // start and end are the form's start and end frames; the labels are the captions of Label9 and
    // Label10 (the frame numbers) and Label7 and Label8 (their times), as timeEntries checks.
    int start, end;
    QString label9, label7, label10, label8;
    // The defaulted comparison covers all six members, so one QCOMPARE of two Rows checks the
    // frames and every caption together.
    bool operator==(const Rows&) const = default;
};
// QTest finds this overload by argument-dependent lookup to print a failing Rows as "start end
// [label9 label7] [label10 label8]". qstrdup gives QTest a heap copy, which it frees with
// delete[].
char* toString(const Rows& r) {
    return qstrdup(qPrintable(QStringLiteral("%1 %2 [%3 %4] [%5 %6]")
                                  .arg(r.start)
                                  .arg(r.end)
                                  .arg(r.label9, r.label7, r.label10, r.label8)));
}
}  // namespace

class WindowStripTest : public LoadedWindowFixture {
    Q_OBJECT

    SeekBar* bar() { return form().findChild<SeekBar*>(QStringLiteral("seekBar")); }
    QString caption(const char* name) { return control<QLabel>(form(), name)->text(); }
    QLineEdit* box(const char* name) { return control<QLineEdit>(form(), name); }
    Rows rows() {
        return {form().startFrame(), form().endFrame(),  caption("Label9"),
                caption("Label7"),   caption("Label10"), caption("Label8")};
    }
    // The x of a fraction of the bar's groove (6 pixels at each end).
    int xAt(double fraction) { return 6 + int(std::lround(fraction * (bar()->width() - 12))); }
    // Uses the same 6-pixel margins and groove width as xAt with the file's 500 frames, so a test
    // can predict which frame the bar maps a pixel to.
    int64_t frameAtX(int x) {
        return splicora::player::strip::wholeFrameAt(bar()->view(), x - 6, bar()->width() - 12,
                                                     500);
    }
    // Press, a midway move, the final move and the release all fall at mid-height. The bar
    // therefore sees a moving drag, unlike the single click in clickSeeksAndKeepsTheRange.
    void drag(int fromX, int toX) {
        const int y = bar()->height() / 2;
        QTest::mousePress(bar(), Qt::LeftButton, {}, {fromX, y});
        QTest::mouseMove(bar(), {(fromX + toX) / 2, y});
        QTest::mouseMove(bar(), {toX, y});
        QTest::mouseRelease(bar(), Qt::LeftButton, {}, {toX, y});
    }
    // Clicking the label opens its entry box, and Return commits the typed text.
    // escapeClosesTheEntryBox shows the other way out.
    void type(const char* label, const char* boxName, const QString& text) {
        QTest::mouseClick(control(form(), label), Qt::LeftButton);
        box(boxName)->clear();
        QTest::keyClicks(box(boxName), text);
        QTest::keyClick(box(boxName), Qt::Key_Return);
    }
    // Keys go to Command8, a button, so no text box holds the focus; keysLeaveTextBoxesAlone shows
    // that keys typed into a text box are not taken.
    void key(int k, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(control(form(), "Command8"), Qt::Key(k), mods);
    }
    // Scans the fake player's recorded calls from the newest for the last "position=" entry;
    // mid(9) drops that prefix. It returns NaN when there is none, so a comparison fails.
    double lastPosition() {
        for (qsizetype i = m_player->calls.size() - 1; i >= 0; --i)
            if (m_player->calls[i].startsWith(QStringLiteral("position=")))
                return m_player->calls[i].mid(9).toDouble();
        return NAN;
    }

  private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        writeSource();
        // The C locale fixes the number and time formatting that the captions are compared
        // against.
        QLocale::setDefault(QLocale::c());
    }

    // Each test gets the 500-frame file freshly loaded. The fake player reports a 13 s length, and
    // after that the strip's envelope covers every frame.
    void init() {
        openSource();
        QVERIFY(bar());
        emit m_player->mediaChanged(13.0);
        QCOMPARE(bar()->envelopeFrameCount(), 500);
    }

    void cleanup() { closeSource(); }

    void dragSelectsAsTypedEntry_data() {
        QTest::addColumn<double>("from");  // fractions of the bar
        QTest::addColumn<double>("to");
        QTest::addColumn<int>("zoomNotches");  // Ctrl+wheel at the middle first
        QTest::addColumn<int>("start");        // -1: the frame at the press
        QTest::addColumn<int>("end");          // -1: the frame at the release
        QTest::newRow("left to right") << 0.2 << 0.6 << 0 << -1 << -1;
        QTest::newRow("right to left, ordered") << 0.7 << 0.3 << 0 << -1 << -1;
        // The press at the bar's very start is expected to give frame 1 itself, not a computed
        // frame.
        QTest::newRow("from the very start") << 0.0 << 0.5 << 0 << 1 << -1;
        // The release at the very end is expected to give the last frame, 500.
        QTest::newRow("to the very end") << 0.5 << 1.0 << 0 << -1 << 500;
        QTest::newRow("zoomed in") << 0.25 << 0.75 << 6 << -1 << -1;
    }

    void dragSelectsAsTypedEntry() {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(int, zoomNotches);
        QFETCH(int, start);
        QFETCH(int, end);
        if (zoomNotches > 0) {
            const QPointF at(bar()->width() / 2, bar()->height() / 2);
            // Each notch is 120 units of vertical wheel delta; with Ctrl it zooms around the bar's
            // middle instead of scrolling.
            QWheelEvent e(at, bar()->mapToGlobal(at), {}, {0, 120 * zoomNotches}, Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(bar(), &e);
            QVERIFY(bar()->view().span < 100);
        }
        // The expected frames come from the same mapping as the drag and are ordered, so a
        // right-to-left drag still gives start ≤ end.
        const int a = frameAtX(xAt(from)), b = frameAtX(xAt(to));
        if (start < 0) start = std::min(a, b);
        if (end < 0) end = std::max(a, b);
        drag(xAt(from), xAt(to));
        const Rows dragged = rows();
        QCOMPARE(dragged.start, start);
        QCOMPARE(dragged.end, end);
        // The same frames typed into the boxes, from the file's defaults.
        setRange(1, 500);
        type("Label9", "Text5", QString::number(start));
        type("Label10", "Text6", QString::number(end));
        QCOMPARE(dragged, rows());
        QVERIFY(!box("Text5")->isVisible() && !box("Text6")->isVisible());
    }

    void clickSeeksAndKeepsTheRange() {
        setRange(100, 200);
        const Rows before = rows();
        QTest::mouseClick(bar(), Qt::LeftButton, {}, {xAt(0.5), bar()->height() / 2});
        QCOMPARE(rows(), before);
        // The middle of the bar is 0.5 × 13 s = 6.5 s.
        QCOMPARE(lastPosition(), 6.5);
    }

    void rangeTintedWithoutPreview() {
        setRange(100, 300);  // 2.6 s to 7.8 s: 0.2 to 0.6 of the bar
        const QImage img = bar()->grab().toImage();
        const QColor highlight = bar()->palette().color(QPalette::Highlight);
        // The grab is in device pixels, so both the row at 8 logical pixels and each x are scaled
        // by the device pixel ratio.
        const int y = int(std::lround(8 * img.devicePixelRatio()));
        auto at = [&](double f) { return img.pixelColor(int(xAt(f) * img.devicePixelRatio()), y); };
        // 0.3 and 0.55 lie inside 0.2 to 0.6; 0.1 and 0.7 lie outside.
        QCOMPARE(at(0.3), highlight);
        QCOMPARE(at(0.55), highlight);
        QVERIFY(at(0.1) != highlight);
        QVERIFY(at(0.7) != highlight);
        // Tinting the range sends no selection to the player; only a preview does.
        QVERIFY(m_player->calls.filter(QStringLiteral("selection")).isEmpty());
    }

    // No encoder tag: time t is decoder sample floor(t × 44100), in frame
    // sample / 1152 (from 0), which the analysis numbers from 1.
    void timeEntries_data() {
        QTest::addColumn<bool>("endRow");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("frame");  // the row's frame afterwards
        // 1 s is sample 44100; 44100 / 1152 = 38.3, which floors to 38 from 0, so frame 39.
        QTest::newRow("m:ss.f") << false << "0:01.0" << 39;
        // 5 s: 220500 / 1152 = 191.4, which gives frame 192.
        QTest::newRow("m:ss") << false << "0:05" << 192;
        // 10 s: 441000 / 1152 = 382.8, which gives frame 383.
        QTest::newRow("h:mm:ss") << true << "0:00:10" << 383;
        // A refused start leaves the row at the default frame 1.
        QTest::newRow("start past the end refused") << false << "1:00.0" << 1;
        QTest::newRow("end past the end is the last frame") << true << "0:20" << 500;
        QTest::newRow("seconds past 59 refused") << false << "1:75" << 1;
        // A refused end leaves the row at the default frame 500.
        QTest::newRow("four fields refused") << true << "1:0:0:0" << 500;
    }

    void timeEntries() {
        QFETCH(bool, endRow);
        QFETCH(QString, text);
        QFETCH(int, frame);
        type(endRow ? "Label10" : "Label9", endRow ? "Text6" : "Text5", text);
        QCOMPARE(endRow ? form().endFrame() : form().startFrame(), frame);
        QCOMPARE(caption(endRow ? "Label10" : "Label9"), QString::number(frame));
        // The time caption is the row's frame times S, 0.026 s.
        QCOMPARE(caption(endRow ? "Label8" : "Label7"), minuteSecondText(frame * 0.026));
    }

    void escapeClosesTheEntryBox() {
        QTest::mouseClick(control(form(), "Label9"), Qt::LeftButton);
        QTest::keyClicks(box("Text5"), QStringLiteral("123"));
        QTest::keyClick(box("Text5"), Qt::Key_Escape);
        QVERIFY(!box("Text5")->isVisible());
        QVERIFY(control(form(), "Label9")->isVisible());
        QCOMPARE(form().startFrame(), 1);
        QCOMPARE(caption("Label9"), QStringLiteral("1"));
    }

    void keysPlayMarkAndMove() {
        QCOMPARE(bar()->toolTip(), texts::kTipSeekBar);
        control(form(), "Command8")->setFocus();
        key(Qt::Key_Space);
        QCOMPARE(m_player->calls,
                 (QStringList{QStringLiteral("selectionStart=-1"),
                              QStringLiteral("selectionEnd=13"), QStringLiteral("play")}));
        QVERIFY(control(form(), "Command2")->isVisible());
        // Once the player reports playing, Space stops instead of starting.
        m_player->raiseState(MediaPlayer::kPlaying);
        m_player->clear();
        key(Qt::Key_Space);
        QCOMPARE(m_player->calls.first(), QStringLiteral("stop"));
        m_player->raiseState(MediaPlayer::kStopped);

        // I and O as the start and end buttons: the frame at the position.
        m_player->positionValue = 10.0;
        // The marks are taken from the player's position: 10 / 0.026 = 384.6 and 12 / 0.026 =
        // 461.5 give frames 384 and 461. This differs from typing 0:00:10, which gives 383.
        key(Qt::Key_I);
        m_player->positionValue = 12.0;
        key(Qt::Key_O);
        QCOMPARE(form().startFrame(), 384);
        QCOMPARE(form().endFrame(), 461);

        m_player->positionValue = 1.0;  // nearest frame boundary 38
        key(Qt::Key_Right);
        QCOMPARE(lastPosition(), 39 * 0.026);
        key(Qt::Key_Left);
        key(Qt::Key_Left);
        QCOMPARE(lastPosition(), 37 * 0.026);
        // Shift steps a whole second.
        key(Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(lastPosition(), 37 * 0.026 + 1);
        m_player->positionValue = 0.5;
        // Shift+Left from 0.5 s is clamped at 0 rather than going negative.
        key(Qt::Key_Left, Qt::ShiftModifier);  // held at the beginning
        QCOMPARE(lastPosition(), 0.0);
        key(Qt::Key_End);
        // End seeks to the 13 s length and Home seeks to 0.
        QCOMPARE(lastPosition(), 13.0);
        key(Qt::Key_Home);
        QCOMPARE(lastPosition(), 0.0);

        // Plus halves the visible span and Minus doubles it, from the whole 500 frames; the keypad
        // Plus counts the same. 0 returns to the whole file.
        key(Qt::Key_Plus);
        QCOMPARE(bar()->view().span, 250.0);
        key(Qt::Key_Plus, Qt::KeypadModifier);
        QCOMPARE(bar()->view().span, 125.0);
        key(Qt::Key_Minus);
        QCOMPARE(bar()->view().span, 250.0);
        key(Qt::Key_0);
        QCOMPARE(bar()->view().span, 500.0);
    }

    void keysLeaveTextBoxesAlone() {
        auto* path = box("Text3");
        path->setFocus();
        m_player->positionValue = 10.0;
        QTest::keyClick(path, Qt::Key_End);
        QTest::keyClick(path, Qt::Key_I);
        QTest::keyClick(path, Qt::Key_Space);
        QCOMPARE(form().startFrame(), 1);
        QVERIFY(path->text().endsWith(QStringLiteral("i ")));
        QVERIFY(m_player->calls.isEmpty());
        // Without an analysed file, the keys go on to the focused control.
        m_player->openResult = false;
        dropFiles(form(), {m_source});
        QCOMPARE(enabledCount(form()), 0);
        control(form(), "Command1")->setFocus();
        m_player->clear();
        QTest::keyClick(control(form(), "Command1"), Qt::Key_I);
        QTest::keyClick(control(form(), "Command1"), Qt::Key_Home);
        QCOMPARE(m_player->calls, QStringList());
    }
};

// Builds the widget application and runs each private slot, with init and cleanup around every
// test function.
QTEST_MAIN(WindowStripTest)
#include "window_strip_test.moc"
