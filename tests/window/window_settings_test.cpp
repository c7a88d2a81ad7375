// The window's settings file: the round trip, the reading rules, and where
// the file lies (the user's configuration folder; a file beside the program
// is only read, until the user's own exists).
#include <QtTest>

#include "controls.h"
#include "fake_media_player.h"
#include "settings.h"
#include "window_fixture.h"

using namespace splicora::window;
using namespace splicora::window::test;
using splicora::player::FakeMediaPlayer;

class WindowSettingsTest : public WindowFixture {
    Q_OBJECT

  private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void settingsRoundTrip() {
        FakeMediaPlayer player;
        const Form1Options o = options(QStringLiteral("roundtrip.ini"));
        {
            Form1 form(&player, o);
            control<CheckBox>(form, "Check1")->setValue(1);
            control<CheckBox>(form, "Check2")->setValue(2);
            form.move(-20, -10);  // left of and above the screen, partly on it
            form.close();
        }
        QCOMPARE(readFile(o.settingsPath), QByteArray(" 1 \r\n 2 \r\n-150 \r\n-300 \r\n"));
        Form1 again(&player, Form1Options{o.settingsPath, nullptr, QString()});
        QCOMPARE(control<CheckBox>(again, "Check1")->value(), 1);
        QCOMPARE(control<CheckBox>(again, "Check2")->value(), 2);
        QCOMPARE(again.pos(), QPoint(0, 0));  // kept inside the one screen
    }

    void settingsRead_data() {
        QTest::addColumn<QByteArray>("file");  // empty: no file
        QTest::addColumn<int>("check1");
        QTest::addColumn<int>("check2");
        QTest::addColumn<bool>("moved");  // to (20, 10)
        QTest::newRow("no file") << QByteArray() << 0 << 0 << false;
        QTest::newRow("ticked and greyed")
            << QByteArray(" 1 \r\n 2 \r\n 150 \r\n 300 \r\n") << 1 << 2 << true;
        QTest::newRow("bare numbers, no last CR LF")
            << QByteArray("2\r\n1\r\n\t150\r\n300") << 2 << 1 << true;
        QTest::newRow("three lines") << QByteArray(" 1 \r\n 1 \r\n 150 \r\n") << 0 << 0 << false;
        QTest::newRow("5 in line 1")
            << QByteArray(" 5 \r\n 1 \r\n 150 \r\n 300 \r\n") << 0 << 0 << false;
        QTest::newRow("5 in line 2")
            << QByteArray(" 1 \r\n 5 \r\n 150 \r\n 300 \r\n") << 1 << 0 << false;
        QTest::newRow("not a number")
            << QByteArray(" 1 \r\n 1 \r\n top \r\n 300 \r\n") << 0 << 0 << false;
        QTest::newRow("line 1 too wide")
            << QByteArray(" 65537 \r\n 1 \r\n 150 \r\n 300 \r\n") << 0 << 0 << false;
    }

    void settingsRead() {
        QFETCH(QByteArray, file);
        QFETCH(int, check1);
        QFETCH(int, check2);
        QFETCH(bool, moved);
        FakeMediaPlayer player;
        const Form1Options o = options(QStringLiteral("read.ini"));
        if (!file.isEmpty()) writeFile(m_dir, QStringLiteral("read.ini"), file);
        Form1 fresh(&player, options(QStringLiteral("none.ini")));
        Form1 form(&player, o);
        QCOMPARE(control<CheckBox>(form, "Check1")->value(), check1);
        QCOMPARE(control<CheckBox>(form, "Check2")->value(), check2);
        QCOMPARE(form.pos(), moved ? QPoint(20, 10) : fresh.pos());
    }

    // A restored place is kept inside the screen's available area: whole
    // when the window fits it, its top-left corner when it does not (the
    // offscreen screen at scale 2).
    void restoredPlaceKeptOnScreen_data() {
        QTest::addColumn<QByteArray>("edges");  // top, left in 1/1440 inch
        QTest::newRow("on the screen") << QByteArray(" 150 \r\n 300 \r\n");
        QTest::newRow("off the bottom right") << QByteArray(" 7500 \r\n 9000 \r\n");
        QTest::newRow("partly above and left") << QByteArray("-150 \r\n-300 \r\n");
    }

    void restoredPlaceKeptOnScreen() {
        QFETCH(QByteArray, edges);
        writeFile(m_dir, QStringLiteral("place.ini"), " 0 \r\n 0 \r\n" + edges);
        FakeMediaPlayer player;
        Form1Options o;
        o.settingsPath = m_dir.filePath(QStringLiteral("place.ini"));
        Form1 form(&player, o);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect frame(form.pos(), form.frameSize());
        // Each way: inside when the window fits, else from the area's start.
        const auto keptIn = [](int start, int length, int areaStart, int areaLength) {
            return length <= areaLength
                       ? start >= areaStart && start + length <= areaStart + areaLength
                       : start == areaStart;
        };
        QVERIFY(keptIn(frame.x(), frame.width(), area.x(), area.width()));
        QVERIFY(keptIn(frame.y(), frame.height(), area.y(), area.height()));
        if (area.contains(QRect(QPoint(20, 10), frame.size())) &&
            QTest::currentDataTag() == QByteArray("on the screen")) {
            QCOMPARE(form.pos(), QPoint(20, 10));  // left where it was
        }
    }

    // Whoever runs the program, root too, the settings are written in the
    // user's configuration folder (made when missing), never beside the program.
    void settingsFileLiesInTheUsersConfigFolder_data() {
        QTest::addColumn<QString>("xdg");       // XDG_CONFIG_HOME; empty: unset
        QTest::addColumn<QString>("expected");  // under the test folder
        const QString xdg = m_dir.filePath(QStringLiteral("xdg"));
        QTest::newRow("XDG_CONFIG_HOME") << xdg << QStringLiteral("xdg/splicora/splcra.ini");
        QTest::newRow("unset") << QString() << QStringLiteral("home/.config/splicora/splcra.ini");
        QTest::newRow("relative, ignored")
            << QStringLiteral("cfg") << QStringLiteral("home/.config/splicora/splcra.ini");
    }
    void settingsFileLiesInTheUsersConfigFolder() {
        QFETCH(QString, xdg);
        QFETCH(QString, expected);
        const QByteArray oldHome = qgetenv("HOME"), oldXdg = qgetenv("XDG_CONFIG_HOME");
        const bool hadXdg = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("HOME", m_dir.filePath(QStringLiteral("home")).toLocal8Bit());
        xdg.isEmpty() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", xdg.toLocal8Bit());
        const SettingsLocation where = defaultSettingsLocation();
        qputenv("HOME", oldHome);
        hadXdg ? qputenv("XDG_CONFIG_HOME", oldXdg) : qunsetenv("XDG_CONFIG_HOME");

        QCOMPARE(where.writePath, m_dir.filePath(expected));
        QVERIFY(QFileInfo(where.writePath).dir().exists());
        // No file of the user's yet: the one beside the program is read.
        QCOMPARE(where.readPath,
                 QCoreApplication::applicationDirPath() + QStringLiteral("/splcra.ini"));
    }

    // A file beside the program is read only until the user's own exists; the
    // user's own is written, and the one beside the program never is.
    void settingsBesideTheProgramAreOnlyAFallback() {
        const QString beside = writeFile(m_dir, QStringLiteral("beside.ini"),
                                         QByteArray(" 1 \r\n 0 \r\n 150 \r\n 300 \r\n"));
        const QString mine = m_dir.filePath(QStringLiteral("mine.ini"));
        QFile::remove(mine);
        SettingsLocation where = chooseSettingsLocation(beside, mine);
        QCOMPARE(where.readPath, beside);
        QCOMPARE(where.writePath, mine);

        FakeMediaPlayer player;
        {
            Form1Options o;
            o.settingsPath = where.writePath;
            o.settingsReadPath = where.readPath;
            Form1 form(&player, o);
            QCOMPARE(control<CheckBox>(form, "Check1")->value(), 1);
            QCOMPARE(form.pos(), QPoint(20, 10));
            control<CheckBox>(form, "Check2")->setValue(1);
            form.close();
        }
        QCOMPARE(readFile(beside), QByteArray(" 1 \r\n 0 \r\n 150 \r\n 300 \r\n"));
        QCOMPARE(readFile(mine), QByteArray(" 1 \r\n 1 \r\n 150 \r\n 300 \r\n"));

        where = chooseSettingsLocation(beside, mine);
        QCOMPARE(where.readPath, mine);
        QCOMPARE(where.writePath, mine);
    }
};

QTEST_MAIN(WindowSettingsTest)
#include "window_settings_test.moc"
