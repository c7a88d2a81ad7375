// The window with the real player (libmpg123, Qt Multimedia on the null sink)
// and real encoder files.
#include <QtTest>

#include "mpg123_player.h"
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
};

QTEST_MAIN(WindowRealPlayerTest)
#include "window_real_player_test.moc"
