// The analysis of a loaded file, with the recording fake player: what it
// fills in, where it stops early, files that cannot be read, and a load or a
// close while it runs.
#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include "dialogs.h"
#include "fake_media_player.h"
#include "spin_control.h"
#include "window_fixture.h"

using namespace splicora::window;
using namespace splicora::window::test;
using splicora::player::FakeMediaPlayer;

// The fixture's directory and audio files are made once and shared by every slot; each slot builds
// its own fake player and window.
class WindowAnalysisTest : public WindowFixture {
    Q_OBJECT

  private slots:
    // A temporary directory that failed to be created would make every later file write
    // meaningless, so the check stops the whole run first.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        writeAudioFiles();
    }

    void dropLoadFillsPanesAndEnables() {
        FakeMediaPlayer player;
        player.lengthValue = 13.0;
        Form1 form(&player, options());
        dropFiles(form, {m_tagged});

        QCOMPARE(control<QLineEdit>(form, "Text3")->text(), m_tagged);
        QCOMPARE(pane(form, "Text4"), kTagPaneWithTag);
        // The expected size is 500 frames of 417 bytes plus 128 more bytes after the last frame.
        QCOMPARE(pane(form, "Text1"), infoPane500(500 * 417 + 128));
        QCOMPARE(pane(form, "Text2"),
                 QStringLiteral("Mpeg Audio情報取得\r\n"
                                "フレーム解析中\r\n"
                                "501フレーム目に想定外のヘッダー情報があります。\r\n"
                                "(0x32E75)\r\n"
                                "0分13秒で解析を終わります\r\n"
                                "\r\n"
                                "フレーム解析終了\r\n"));
        // The fake records each call; a good load opens once and asks the length twice.
        QCOMPARE(player.calls, QStringList({QStringLiteral("open ") + m_tagged,
                                            QStringLiteral("length"), QStringLiteral("length")}));
        // Twelve enabled controls is the state of a complete load; the early-stop tests check it
        // falls to zero.
        QCOMPARE(enabledCount(form), 12);
        QVERIFY(control(form, "Command2")->isHidden());
        QVERIFY(!control(form, "Command7")->isHidden());

        QCOMPARE(form.frameIndex().count(), 500);
        QCOMPARE(*form.frameIndex().entry(1), 1);
        // Entries are 1-based byte offsets of frame starts, so frame k of 417-byte frames begins
        // at 1 + 417 × (k − 1).
        QCOMPARE(*form.frameIndex().entry(500), 1 + 417 * 499);
        QCOMPARE(control<QTreeView>(form, "ListView2")->model()->rowCount(), 500);
        QCOMPARE(form.lastFrameLen(), 417);
        QCOMPARE(form.headSkip(), 0);
        QCOMPARE(form.calcSeconds(), 13);
        QCOMPARE(form.mediaSeconds(), 13.0);
        // Seconds per frame come from the player's length over the frame count: 13.0 / 500 =
        // 0.026.
        QCOMPARE(form.secPerFrame(), 13.0 / 500);

        auto* up3 = control<SpinControl>(form, "UpDown3");
        auto* up4 = control<SpinControl>(form, "UpDown4");
        // The start spinner stops one frame short of the end and the end spinner one frame after
        // the start, so start stays below end.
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
        // Only a value strictly between 0 and 100 is required here, not an exact figure.
        QVERIFY(progress > 0 && progress < 100);
    }

    void earlyStopsDisableTheTwelve_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("lastLogLine");
        // Label10 is expected to keep the 500 of the earlier good load, since a stopped analysis
        // does not reset it.
        QTest::addColumn<QString>("label10");  // after a complete load of 500 frames
        const char reserved[4] = {char(0xFF), char(0xFB), char(0x9C), char(0x64)};
        const char freeRate[4] = {char(0xFF), char(0xFB), char(0x00), char(0x64)};
        QTest::newRow("reserved sampling rate")
            << frame(reserved, 417).repeated(10)
            << QStringLiteral("サンプリング周波数がreservです。解析を中断します。")
            << QStringLiteral("500");
        QTest::newRow("free bitrate")
            << frame(freeRate, 417).repeated(10)
            << QStringLiteral("ビットレートが不明なため、処理を中断します。(0 2)")
            << QStringLiteral("500");
        // A second frame of another bitrate makes the analysis log its VBR
        // line: the window then goes on with the stream model (its own tests).
    }

    void earlyStopsDisableTheTwelve() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, lastLogLine);
        QFETCH(QString, label10);
        FakeMediaPlayer player;
        player.lengthValue = 13.0;
        Form1 form(&player, options());
        // A good file first, so the bad one is seen taking the window from twelve enabled controls
        // to none.
        dropFiles(form, {m_plain});
        QCOMPARE(enabledCount(form), 12);

        const QString bad = writeFile(m_dir, QStringLiteral("bad.mp3"), bytes);
        dropFiles(form, {bad});
        QCOMPARE(enabledCount(form), 0);
        QVERIFY2(pane(form, "Text2").endsWith(lastLogLine + QStringLiteral("\r\n")),
                 qPrintable(pane(form, "Text2")));
        QCOMPARE(control<QLabel>(form, "Label10")->text(), label10);
        // The path box shows the bad file even though the labels still show the previous one.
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
        // A false open result makes the fake refuse the open; clear() empties the recorded calls
        // so only this drop's calls remain, and no length is asked after the failed open.
        player.openResult = false;
        player.clear();
        dropFiles(form, {missing});
        QCOMPARE(enabledCount(form), 0);
        QCOMPARE(player.calls, QStringList({QStringLiteral("open ") + missing}));
        QCOMPARE(pane(form, "Text2"),
                 QStringLiteral("プレーヤーでファイルを開けません。解析を中断します。(") + missing +
                     QStringLiteral(")\r\n"));
        // The info pane is left empty when the player refuses the file.
        QCOMPARE(pane(form, "Text1"), QString());

        // The player opens it, reading its bytes fails: a folder named x.mp3.
        player.openResult = true;
        // Reloaded so the next failure again starts from twelve enabled controls.
        dropFiles(form, {m_plain});
        QCOMPARE(enabledCount(form), 12);
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder.mp3")));
        // Command1 goes through the file dialog, which hands back the folder's path as the next
        // file name.
        FileDialog::instance().setNextFileName(m_dir.filePath(QStringLiteral("folder.mp3")));
        QTest::mouseClick(control(form, "Command1"), Qt::LeftButton);
        QCOMPARE(enabledCount(form), 0);
        const QStringList lines =
            pane(form, "Text2").split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // A read failure writes exactly one log line and nothing before it.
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
            // Three GiB, past the 2147483647-byte limit in the message; a sparse file avoids
            // writing the bytes.
            QVERIFY(f.resize(3LL << 30));  // sparse
        }
        dropFiles(form, {huge});
        QCOMPARE(enabledCount(form), 0);
        QCOMPARE(
            pane(form, "Text2"),
            QStringLiteral(
                "ファイルサイズが2GB(2147483647バイト)を超えているため、解析できません。\r\n"));
        // Removed at once so the large file does not stay in the shared directory for later tests.
        QFile::remove(huge);
    }

    // With one frame and a zero length the spinner ranges must not invert, and seconds per frame
    // is 0 / 1 = 0.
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
        // The skipped head equals the leading bytes present: 0 for the empty file, 1 for the
        // one-byte file.
        QCOMPARE(form.headSkip(), bytes.size());
    }

    // A drop during the scan waits for the running analysis; closing during
    // the scan stops it and still writes the settings.
    void secondLoadDuringAnAnalysisIsDeferred() {
        FakeMediaPlayer player;
        player.lengthValue = 13.0;
        Form1 form(&player, options());
        // The zero timer only fires if the analysis inside kaiseki runs the event loop, so the
        // lambda sees it still analysing.
        QTimer::singleShot(0, &form, [&] {
            QVERIFY(form.analysing());
            dropFiles(form, {m_tagged});
            // Still the first file's analysis.
            QCOMPARE(control<QLineEdit>(form, "Text3")->text(), m_plain);
        });
        form.kaiseki(m_plain);
        QVERIFY(!form.analysing());
        // The deferred drop has run by the time kaiseki returns: its open and two length calls
        // follow the first file's.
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
        // A settings file of its own, so the existence check below proves this close wrote it.
        const Form1Options o = options(QStringLiteral("closing.ini"));
        Form1 form(&player, o);
        // Shown and exposed first so the close has a visible window to hide.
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
        // The deferred file is never opened once the close has stopped the analysis.
        QCOMPARE(player.calls.count(QStringLiteral("open ") + m_tagged), 0);
        QVERIFY(QFileInfo::exists(o.settingsPath));
    }
};

// Widgets are used, so the full application object is needed.
QTEST_MAIN(WindowAnalysisTest)
#include "window_analysis_test.moc"
