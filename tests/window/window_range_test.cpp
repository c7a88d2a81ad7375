// Range selection, previews and the cut and replace buttons, with the
// recording fake player and a 500-frame file (S = 13 s / 500 = 0.026 s).
#include <QToolButton>
#include <QtTest>

#include "controls.h"
#include "dialogs.h"
#include "fake_media_player.h"
#include "range_rules.h"
#include "spin_control.h"
#include "window_test_support.h"

using namespace splicora::window;
using namespace splicora::window::test;
using splicora::player::FakeMediaPlayer;

namespace {

QString num(double v) { return QString::number(v, 'g', 17); }

// 500 frames of 417 bytes whose filler carries the frame number, so that a
// cut of the wrong frames shows.
QByteArray numberedFrames(int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        QByteArray f = frame(kL3Header, 417);
        for (int b = 4; b < 417; ++b) f[b] = char(1 + i % 200);
        out += f;
    }
    return out;
}

}  // namespace

class WindowRangeTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_source;
    FakeMediaPlayer* m_player = nullptr;
    Form1* m_form = nullptr;

    Form1& form() { return *m_form; }
    SpinControl* up3() { return control<SpinControl>(form(), "UpDown3"); }
    SpinControl* up4() { return control<SpinControl>(form(), "UpDown4"); }
    QString caption(const char* name) { return control<QLabel>(form(), name)->text(); }

    void setRange(int start, int end) {
        up3()->setValue(start);
        up4()->setValue(end);
        QCOMPARE(form().startFrame(), start);
        QCOMPARE(form().endFrame(), end);
    }

    // Types text into the box shown by a click on its label, then Enter or not.
    void typeEntry(const char* label, const char* box, const QString& text, bool enter) {
        QTest::mouseClick(control(form(), label), Qt::LeftButton);
        auto* edit = control<QLineEdit>(form(), box);
        QVERIFY(edit->isVisible());
        edit->clear();
        QTest::keyClicks(edit, text);
        if (enter) QTest::keyClick(edit, Qt::Key_Return);
    }

  private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_source = writeFile(m_dir, QStringLiteral("song.mp3"), numberedFrames(500));
    }

    void init() {
        m_player = new FakeMediaPlayer;
        m_player->lengthValue = 13.0;
        Form1Options o;
        o.settingsPath = m_dir.filePath(QStringLiteral("splcra.ini"));
        m_form = new Form1(m_player, o);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        dropFiles(*m_form, {m_source});
        QCOMPARE(enabledCount(*m_form), 12);
        QCOMPARE(m_form->secPerFrame(), 0.026);
        m_player->clear();
    }

    void cleanup() {
        delete m_form;
        delete m_player;
    }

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
        QLocale::setDefault(QLocale::c());
        const char* labelName = endRow ? "Label10" : "Label9";
        const char* boxName = endRow ? "Text6" : "Text5";
        typeEntry(labelName, boxName, text, enter);
        QCOMPARE(control(form(), boxName)->isVisible(), !accepted);
        QCOMPARE(control(form(), labelName)->isVisible(), accepted);
        QCOMPARE(endRow ? form().endFrame() : form().startFrame(), frame);
        QCOMPARE(caption(labelName), label);
        QVERIFY(m_player->calls.isEmpty());
    }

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
        QCOMPARE(label->text(), QStringLiteral("8"));
        QVERIFY(label->isHidden());

        QTest::mouseClick(control(form(), "Label10"), Qt::LeftButton);
        QLabel* label10 = control<QLabel>(form(), "Label10");
        QCOMPARE(control(form(), "Text6")->geometry().topLeft(),
                 label10->mapTo(&form(), QPoint(0, 0)));
    }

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
        QTest::mouseClick(stop, Qt::LeftButton);
        QCOMPARE(m_player->calls, QStringList({QStringLiteral("stop")}));
        QVERIFY(play->isVisible());
        QVERIFY(stop->isHidden());

        // The previews of the range leave the pair alone.
        QTest::mouseClick(control(form(), "Command8"), Qt::LeftButton);
        QVERIFY(play->isVisible());
    }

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

    void cutAndReplace() {
        setRange(10, 250);
        control<CheckBox>(form(), "Check1")->setValue(2);  // greyed still writes the record
        const QString cut = m_dir.filePath(QStringLiteral("song-(10-250).mp3"));
        const QString record = m_dir.filePath(QStringLiteral("song-(10-250).ini"));
        const QByteArray source = readFile(m_source);
        QTest::mouseClick(control(form(), "Command6"), Qt::LeftButton);
        QCOMPARE(readFile(cut), source.mid(9 * 417, 241 * 417));
        QVERIFY(QFile::exists(record));
        QVERIFY(pane(form(), "Text2").endsWith(cut + QStringLiteral("に取り出しました\r\n")));

        // Edit the cut: keep its first 100 frames.
        const QByteArray edited = readFile(cut).left(100 * 417);
        writeFile(m_dir, QStringLiteral("song-(10-250).mp3"), edited);
        FileDialog::instance().setNextFileName(record);
        QTest::mouseClick(control(form(), "Command3"), Qt::LeftButton);
        QCOMPARE(FileDialog::instance().lastFilter(), QStringLiteral("(*.ini)|*.ini"));
        const QString out = m_dir.filePath(QStringLiteral("song-rep.mp3"));
        QCOMPARE(readFile(out), source.left(9 * 417) + edited + source.mid(250 * 417));
        // The steps; a line about the seams follows (the filler reads as Layer III
        // frames that take data from the frames before them).
        QVERIFY(
            pane(form(), "Text2")
                .contains(QStringLiteral(
                    "置き換え処理 1/3 start\r\n置き換え処理 1/3 end\r\n置き換え処理 2/3 start\r\n"
                    "置き換え処理 2/3  end\r\n置き換え処理 3/3 start\r\n置き換え処理 3/3 "
                    "end\r\n")));
        QCOMPARE(readFile(m_source), source);
        QCOMPARE(readFile(cut), edited);

        // The dialog offers the record again, and a cancel does nothing.
        FileDialog::instance().setNextCancel();
        const QString logBefore = pane(form(), "Text2");
        QTest::mouseClick(control(form(), "Command3"), Qt::LeftButton);
        QCOMPARE(FileDialog::instance().lastOfferedName(), record);
        QCOMPARE(pane(form(), "Text2"), logBefore);

        // Ticked: the cut alone.
        QFile::remove(record);
        control<CheckBox>(form(), "Check1")->setValue(1);
        QTest::mouseClick(control(form(), "Command6"), Qt::LeftButton);
        QVERIFY(QFile::exists(cut));
        QVERIFY(!QFile::exists(record));
    }

    void refusalsWriteNothing() {
        // Start after end: no bytes to cut.
        setRange(300, 200);
        QTest::mouseClick(control(form(), "Command6"), Qt::LeftButton);
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("song-(300-200).mp3"))));
        QVERIFY(pane(form(), "Text2").endsWith(QStringLiteral("取り出しを中止します。\r\n")));

        // A record that cannot be read leaves last_frame_len alone; one that is
        // read sets it even when the replacement is refused.
        const QString broken = writeFile(m_dir, QStringLiteral("broken.ini"), "only one line\r\n");
        FileDialog::instance().setNextFileName(broken);
        QTest::mouseClick(control(form(), "Command3"), Qt::LeftButton);
        QCOMPARE(form().lastFrameLen(), 417);
        QVERIFY(pane(form(), "Text2").contains(QStringLiteral("INIファイルを読み込めません。")));

        const char mono[4] = {char(0xFF), char(0xFB), char(0x90), char(0xC4)};
        writeFile(m_dir, QStringLiteral("mono.mp3"), frame(mono, 417).repeated(3));
        const QByteArray rec = m_source.toUtf8() + "\r\nmp3\r\n 4171 \r\n 104251 \r\n 300 \r\n";
        const QString record = writeFile(m_dir, QStringLiteral("mono.ini"), rec);
        QFile::remove(m_dir.filePath(QStringLiteral("song-rep.mp3")));
        FileDialog::instance().setNextFileName(record);
        QTest::mouseClick(control(form(), "Command3"), Qt::LeftButton);
        QCOMPARE(form().lastFrameLen(), 300);
        QVERIFY(pane(form(), "Text2")
                    .endsWith(QStringLiteral("書き戻すVrexと取り出し元のVrexで属性が違います。\r\nc"
                                             "hannnel Modeが違います。\r\n")));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("song-rep.mp3"))));
    }
};

QTEST_MAIN(WindowRangeTest)
#include "window_range_test.moc"
