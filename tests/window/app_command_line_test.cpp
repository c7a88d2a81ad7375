// The desktop program's arguments: which of them print and end the program
// before a display is needed, and the one FILE the window opens.
#include <QtTest>

#include "command_line.h"

using namespace splicora::app;

// QtTest calls each slot once for every row its matching _data function adds, fetching the row's
// columns with QFETCH.
class AppCommandLineTest : public QObject {
    Q_OBJECT

  private slots:
    void startAction_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("action");
        // The action column holds ints, so each StartAction is cast to int to compare through
        // QCOMPARE.
        const int window = int(StartAction::Window), help = int(StartAction::Help),
                  version = int(StartAction::Version);
        QTest::newRow("none") << QStringList() << window;
        QTest::newRow("a file") << QStringList{"a.mp3"} << window;
        QTest::newRow("--help") << QStringList{"--help"} << help;
        QTest::newRow("-h after a file") << QStringList{"a.mp3", "-h"} << help;
        QTest::newRow("--version") << QStringList{"--version"} << version;
        QTest::newRow("-V") << QStringList{"-V"} << version;
        // After "--" no argument is an option, so "--help" here is a file name and the window
        // opens.
        QTest::newRow("a file named --help") << QStringList{"--", "--help"} << window;
    }

    void startAction() {
        QFETCH(QStringList, args);
        QFETCH(int, action);
        // startAction takes argc and argv as main gets them, so argv[0] is the program name; argv
        // points into the QByteArrays held in bytes, which must outlive the call.
        std::vector<QByteArray> bytes{"splicora"};
        for (const QString& a : args) bytes.push_back(a.toLocal8Bit());
        std::vector<const char*> argv;
        for (const QByteArray& b : bytes) argv.push_back(b.constData());
        QCOMPARE(int(splicora::app::startAction(int(argv.size()), argv.data())), action);
    }

    void fileArgument_data() {
        QTest::addColumn<QStringList>("args");
        // A null QString stands for no file.
        QTest::addColumn<QString>("file");  // "" for none
        QTest::addColumn<bool>("error");
        QTest::newRow("none") << QStringList() << QString() << false;
        QTest::newRow("one file") << QStringList{"/m/a.mp3"} << "/m/a.mp3" << false;
        QTest::newRow("after --") << QStringList{"--", "-a.mp3"} << "-a.mp3" << false;
        QTest::newRow("a lone dash is a name") << QStringList{"-"} << "-" << false;
        QTest::newRow("two files") << QStringList{"a.mp3", "b.mp3"} << QString() << true;
        QTest::newRow("unknown option") << QStringList{"--play", "a.mp3"} << QString() << true;
    }

    void fileArgument() {
        QFETCH(QStringList, args);
        QFETCH(QString, file);
        QFETCH(bool, error);
        const FileArgument got = splicora::app::fileArgument(QStringList{"splicora"} + args);
        QCOMPARE(!got.error.isEmpty(), error);
        // The file is only checked without an error; value_or turns no file into an empty string,
        // matching the "none" row.
        if (!error) QCOMPARE(got.file.value_or(QString()), file);
    }
};

// The tests run with no QApplication, so none of them needs a display.
QTEST_APPLESS_MAIN(AppCommandLineTest)
#include "app_command_line_test.moc"
