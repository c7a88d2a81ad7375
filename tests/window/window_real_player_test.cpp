// The window with the real player (libmpg123, Qt Multimedia on the null sink)
// and real encoder files.
#include <QtTest>

#include "dialogs.h"
#include "mpg123_player.h"
#include "player_view.h"
#include "spin_control.h"
#include "window_test_support.h"

using namespace splicora::window;
using namespace splicora::window::test;

namespace {

QString fixture(const char* name) {
    return qEnvironmentVariable("SPLICORA_FIXTURE_DIR") + QLatin1Char('/') + QLatin1String(name);
}

}  // namespace

class WindowRealPlayerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    Form1Options options() {
        Form1Options o;
        o.settingsPath = m_dir.filePath(QStringLiteral("splcra.ini"));
        return o;
    }

  private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFile::exists(fixture("mpeg1_l3_128.mp3")), "run the real_files fixture first");
    }

    void dropLoadsThroughTheRealPlayer() {
        splicora::player::Mpg123Player player;
        Form1 form(&player, options());
        const QString path = fixture("mpeg1_l3_128.mp3");
        dropFiles(form, {path});
        QCOMPARE(enabledCount(form), 12);
        QVERIFY(pane(form, "Text2").endsWith(QStringLiteral("フレーム解析終了\r\n")));
        const int n = form.frameIndex().count();
        QVERIFY(n > 380);
        // One block of 1152 samples per frame header at 44100 Hz.
        QVERIFY(std::abs(form.mediaSeconds() - n * 1152.0 / 44100) < 1e-6);
        QVERIFY(std::abs(form.secPerFrame() - 1152.0 / 44100) < 1e-9);
        QCOMPARE(control<SpinControl>(form, "UpDown4")->value(), n);
    }

    // The strip's loudness envelope: laid on the analysis's frames once the
    // file is loaded, emptied when the next file cannot be played.
    void envelopeFollowsTheLoad() {
        splicora::player::Mpg123Player player;
        Form1 form(&player, options());
        dropFiles(form, {fixture("mpeg1_l3_128.mp3")});
        auto* bar = form.findChild<splicora::player::SeekBar*>(QStringLiteral("seekBar"));
        QVERIFY(bar);
        QCOMPARE(bar->envelopeFrameCount(), form.frameIndex().count());
        dropFiles(form, {m_dir.filePath(QStringLiteral("missing.mp3"))});
        QCOMPARE(bar->envelopeFrameCount(), 0);
    }

    // Drop a real file, choose frames 10 to 250, preview them, cut them out,
    // edit the cut and write it back.
    void previewCutAndReplace() {
        const QString source = m_dir.filePath(QStringLiteral("song.mp3"));
        QVERIFY(QFile::copy(fixture("mpeg1_l3_128.mp3"), source));
        const QByteArray sourceBytes = readFile(source);
        splicora::player::Mpg123Player player;
        Form1 form(&player, options());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        dropFiles(form, {source});
        QCOMPARE(enabledCount(form), 12);

        for (int i = 1; i < 10; ++i) control<SpinControl>(form, "UpDown3")->stepUp();
        QTest::mouseClick(control(form, "Label10"), Qt::LeftButton);
        auto* text6 = control<QLineEdit>(form, "Text6");
        text6->clear();
        QTest::keyClicks(text6, QStringLiteral("250"));
        QTest::keyClick(text6, Qt::Key_Return);
        QCOMPARE(form.startFrame(), 10);
        QCOMPARE(form.endFrame(), 250);

        // The range plays and stops by itself at its end; the player is then
        // back at the start frame.
        QTest::mouseClick(control(form, "Command8"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(form.playing(), int16_t(-1), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(form.playing(), int16_t(0), 30000);
        QVERIFY(std::abs(player.position() - 10 * form.secPerFrame()) < 0.01);

        const int32_t startPos = *form.frameIndex().entry(10);
        const int32_t endPos = *form.frameIndex().entry(250);
        const int32_t afterEnd = endPos + form.lastFrameLen();
        QTest::mouseClick(control(form, "Command6"), Qt::LeftButton);
        QTRY_VERIFY(!form.operating());
        const QString cut = m_dir.filePath(QStringLiteral("song-(10-250).mp3"));
        const QString record = m_dir.filePath(QStringLiteral("song-(10-250).ini"));
        QCOMPARE(readFile(cut), sourceBytes.mid(startPos - 1, afterEnd - startPos));
        QVERIFY(QFile::exists(record));

        // The edit: frames 10 to 199 only, the same format.
        const int32_t frame200 = *form.frameIndex().entry(200);
        const QByteArray edited = sourceBytes.mid(startPos - 1, frame200 - startPos);
        writeFile(m_dir, QStringLiteral("song-(10-250).mp3"), edited);

        FileDialog::instance().setNextFileName(record);
        QTest::mouseClick(control(form, "Command3"), Qt::LeftButton);
        QTRY_VERIFY(!form.operating());
        const QString out = m_dir.filePath(QStringLiteral("song-rep.mp3"));
        // Past its first frame, the Info frame that now counts 51 frames fewer.
        const int32_t infoLen = *form.frameIndex().entry(2) - *form.frameIndex().entry(1);
        QCOMPARE(readFile(out).mid(infoLen),
                 (sourceBytes.left(startPos - 1) + edited + sourceBytes.mid(afterEnd - 1))
                     .mid(infoLen));
        QCOMPARE(readFile(source), sourceBytes);
        QCOMPARE(readFile(cut), edited);
        QVERIFY(pane(form, "Text2").contains(QStringLiteral("置き換え処理 3/3 end\r\n")));

        // The written file analyses completely: frames 200 to 250 are gone.
        const int n = form.frameIndex().count();
        dropFiles(form, {out});
        QCOMPARE(enabledCount(form), 12);
        QCOMPARE(form.frameIndex().count(), n - 51);
    }
};

QTEST_MAIN(WindowRealPlayerTest)
#include "window_real_player_test.moc"
