// The cut and the write-back run off the window's thread: while one runs the
// window holds the controls that would start another or change the file and
// shows its progress, and Escape cancels it with nothing written and no
// temporary file left. A file system that holds the first real write until
// the test lets it go stands between the window and the disk.
#include <QAction>
#include <QDir>
#include <QProgressBar>
#include <QtTest>
#include <condition_variable>
#include <mutex>

#include "controls.h"
#include "dialogs.h"
#include "texts.h"
#include "window_fixture.h"

using namespace splicora;
using namespace splicora::window;
using namespace splicora::window::test;

namespace {

// The real file system, whose bulk reads or writes wait, while the gate is
// closed for them, until it is opened.
class GateFileSystem : public analysis::FileSystem {
  public:
    enum Hold { Reads, Writes };
    void close(Hold what) {
        m_hold = what;
        m_open = false;
    }
    void open() {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    bool waiting() const { return m_waiting; }

    std::unique_ptr<analysis::ByteReader> openReader(const std::string& path,
                                                     analysis::OpenError& err) override;
    std::unique_ptr<analysis::ByteWriter> createWriter(const std::string& target,
                                                       analysis::OpenError& err) override;
    bool sameFile(const std::string& a, const std::string& b) override {
        return real().sameFile(a, b);
    }
    bool exists(const std::string& path) override { return real().exists(path); }

  private:
    friend class GateReader;
    friend class GateWriter;
    static analysis::FileSystem& real() { return analysis::realFileSystem(); }

    void pass(Hold what) {
        std::unique_lock lock(m_mutex);
        if (what != m_hold) return;
        m_waiting = !m_open;
        m_changed.wait(lock, [this] { return m_open; });
        m_waiting = false;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = true;
    Hold m_hold = Writes;
    std::atomic<bool> m_waiting{false};
};

class GateReader : public analysis::ByteReader {
  public:
    GateReader(GateFileSystem& gate, std::unique_ptr<analysis::ByteReader> inner)
        : m_gate(gate), m_inner(std::move(inner)) {}
    int64_t size() const override { return m_inner->size(); }
    bool read(int64_t pos, uint8_t* out, size_t n) override { return m_inner->read(pos, out, n); }
    bool readExact(int64_t pos, uint8_t* out, size_t n) override {
        m_gate.pass(GateFileSystem::Reads);
        return m_inner->readExact(pos, out, n);
    }

  private:
    GateFileSystem& m_gate;
    std::unique_ptr<analysis::ByteReader> m_inner;
};

class GateWriter : public analysis::ByteWriter {
  public:
    GateWriter(GateFileSystem& gate, std::unique_ptr<analysis::ByteWriter> inner)
        : m_gate(gate), m_inner(std::move(inner)) {}
    bool write(const uint8_t* data, size_t n) override {
        const bool ok = m_inner->write(data, n);  // the temporary file exists now
        m_gate.pass(GateFileSystem::Writes);
        return ok;
    }
    bool commit() override { return m_inner->commit(); }
    void abort() override { m_inner->abort(); }
    void refuseReplace() override { m_inner->refuseReplace(); }
    bool replaceRefused() const override { return m_inner->replaceRefused(); }

  private:
    GateFileSystem& m_gate;
    std::unique_ptr<analysis::ByteWriter> m_inner;
};

std::unique_ptr<analysis::ByteReader> GateFileSystem::openReader(const std::string& path,
                                                                 analysis::OpenError& err) {
    std::unique_ptr<analysis::ByteReader> r = real().openReader(path, err);
    if (!r) return nullptr;
    return std::make_unique<GateReader>(*this, std::move(r));
}

std::unique_ptr<analysis::ByteWriter> GateFileSystem::createWriter(const std::string& target,
                                                                   analysis::OpenError& err) {
    std::unique_ptr<analysis::ByteWriter> w = real().createWriter(target, err);
    if (!w) return nullptr;
    return std::make_unique<GateWriter>(*this, std::move(w));
}

}  // namespace

class WindowOperationTest : public LoadedWindowFixture {
    Q_OBJECT

    GateFileSystem m_gate;

    QStringList folder() const {
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QStringList held() {
        QStringList enabled;
        for (const char* name : {"Command1", "Text3", "Command6", "Command3"}) {
            if (control(form(), name)->isEnabled()) enabled << QString::fromLatin1(name);
        }
        return enabled;
    }

    // The record of a cut of frames 20 to 30, and that cut edited to 5 frames.
    QString editedCutRecord() {
        setRange(20, 30);
        clickAndWait("Command6");
        const QString cut = m_dir.filePath(QStringLiteral("song-(20-30).mp3"));
        writeFile(m_dir, QStringLiteral("song-(20-30).mp3"), readFile(cut).left(5 * 417));
        return m_dir.filePath(QStringLiteral("song-(20-30).ini"));
    }

  private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        writeSource();
    }

    void init() { openSource(&m_gate); }

    void cleanup() {
        m_gate.open();
        closeSource();
        for (const QString& name : folder()) {
            if (name != QStringLiteral("song.mp3")) QFile::remove(m_dir.filePath(name));
        }
    }

    // Held at the first real write: the controls are held and the bar shows
    // the bytes written; Escape then stops the command before its outputs are
    // put in place.
    void escapeCancelsWithNothingWritten_data() {
        QTest::addColumn<bool>("writeBack");
        QTest::addColumn<QString>("line");
        QTest::newRow("cut") << false
                             << QStringLiteral(
                                    "取り消されたため、取り出しを中止しました。"
                                    "ファイルは書き込まれていません。\r\n");
        QTest::newRow("write-back") << true
                                    << QStringLiteral(
                                           "取り消されたため、置き換えを中止しました。"
                                           "ファイルは書き込まれていません。\r\n");
    }

    void escapeCancelsWithNothingWritten() {
        QFETCH(bool, writeBack);
        QFETCH(QString, line);
        const QString record = writeBack ? editedCutRecord() : QString();
        setRange(40, 300);
        auto* bar = control<QProgressBar>(form(), "ProgressBar1");
        const int barBefore = bar->value();
        const QStringList files = folder();
        const QString log = pane(form(), "Text2");

        m_gate.close(GateFileSystem::Writes);
        if (writeBack) FileDialog::instance().setNextFileName(record);
        QTest::mouseClick(control(form(), writeBack ? "Command3" : "Command6"), Qt::LeftButton);
        QTRY_VERIFY(m_gate.waiting());
        QVERIFY(form().operating());
        QCOMPARE(held(), QStringList());
        QTRY_VERIFY(bar->value() > 0);  // the bytes written so far shown
        QCOMPARE(enabledCount(form()), 10);  // the range and preview controls still work

        QTest::keyClick(&form(), Qt::Key_Escape);
        m_gate.open();
        QTRY_VERIFY(!form().operating());
        QCOMPARE(folder(), files);
        // The steps begun before the cancel, then the one line: the failure
        // the cancel caused is not reported as one.
        const QString added = pane(form(), "Text2").mid(log.size());
        QVERIFY2(added.endsWith(line), qPrintable(added));
        QVERIFY(added.startsWith(writeBack ? QStringLiteral("置き換え処理 1/3 start\r\n") : line));
        QVERIFY(!added.contains(QStringLiteral("失敗")));
        QCOMPARE(held().size(), 4);
        QCOMPARE(bar->value(), barBefore);
    }

    // Ctrl+S with no file at NAME-edit.EXT asks nothing and writes at once;
    // a file put there while the edits are written is kept, the writing
    // stops with the line of a declined question, and nothing else is left.
    void editsKeepAFileThatAppears_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("gain") << QStringLiteral("EditGainUp");
        QTest::newRow("deletion") << QStringLiteral("EditDelete");
    }

    void editsKeepAFileThatAppears() {
        QFETCH(QString, action);
        // A real encoder's frames: the deletion's seams are decoded.
        const QString wav = m_dir.filePath(QStringLiteral("tone.wav"));
        const QString mp3 = m_dir.filePath(QStringLiteral("tone.mp3"));
        QCOMPARE(makeToneWav(wav, 3), 0);
        QCOMPARE(runProgram(QStringLiteral("lame"), {"--quiet", "-b", "128", wav, mp3}), 0);
        QFile::remove(wav);
        dropFiles(form(), {mp3});
        setRange(20, 60);
        form().findChild<QAction*>(action)->trigger();
        const QStringList files = folder();
        const int shown = MessageBox::instance().shownCount();

        m_gate.close(GateFileSystem::Writes);
        form().findChild<QAction*>(QStringLiteral("EditWrite"))->trigger();
        QTRY_VERIFY(m_gate.waiting());
        const QString target = m_dir.filePath(QStringLiteral("tone-edit.mp3"));
        writeFile(m_dir, QStringLiteral("tone-edit.mp3"), "appeared");
        m_gate.open();
        QTRY_VERIFY(!form().operating());
        QCOMPARE(readFile(target), QByteArray("appeared"));
        QStringList expected = files + QStringList{QStringLiteral("tone-edit.mp3")};
        expected.sort();
        QCOMPARE(folder(), expected);
        QVERIFY(pane(form(), "Text2").endsWith(texts::kEditsNotOverwritten + "\r\n"));
        QCOMPARE(MessageBox::instance().shownCount(), shown);
        QVERIFY(form().edits().unwritten());
    }

    // A cut or a write-back whose outputs do not exist writes at once, without
    // the check; a file put at an output meanwhile is kept, and the line of a
    // declined question ends the log.
    void cutAndWriteBackKeepAFileThatAppears_data() {
        QTest::addColumn<bool>("writeBack");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("line");
        QTest::newRow("cut") << false << QStringLiteral("song-(40-300).mp3")
                             << texts::kCutNotOverwritten;
        QTest::newRow("write-back") << true << QStringLiteral("song-rep.mp3")
                                    << texts::kReplaceNotOverwritten;
    }

    void cutAndWriteBackKeepAFileThatAppears() {
        QFETCH(bool, writeBack);
        QFETCH(QString, output);
        QFETCH(QString, line);
        const QString record = writeBack ? editedCutRecord() : QString();
        setRange(40, 300);
        const QStringList files = folder();
        const int shown = MessageBox::instance().shownCount();

        m_gate.close(GateFileSystem::Writes);
        if (writeBack) FileDialog::instance().setNextFileName(record);
        QTest::mouseClick(control(form(), writeBack ? "Command3" : "Command6"), Qt::LeftButton);
        QTRY_VERIFY(m_gate.waiting());
        writeFile(m_dir, output, "appeared");
        m_gate.open();
        QTRY_VERIFY(!form().operating());
        QCOMPARE(readFile(m_dir.filePath(output)), QByteArray("appeared"));
        QStringList expected = files + QStringList{output};
        expected.sort();
        QCOMPARE(folder(), expected);  // nor a record of its own beside a kept cut
        QVERIFY(pane(form(), "Text2").endsWith(line + "\r\n"));
        QCOMPARE(MessageBox::instance().shownCount(), shown);
    }

    // Escape while the check runs: no question, and the existing files that
    // it would have asked about stay as they are.
    void escapeDuringTheCheck() {
        editedCutRecord();
        const QString cut = m_dir.filePath(QStringLiteral("song-(20-30).mp3"));
        const QByteArray edited = readFile(cut);
        const int shown = MessageBox::instance().shownCount();
        m_gate.close(GateFileSystem::Reads);
        QTest::mouseClick(control(form(), "Command6"), Qt::LeftButton);
        QTRY_VERIFY(m_gate.waiting());
        QTest::keyClick(&form(), Qt::Key_Escape);
        m_gate.open();
        QTRY_VERIFY(!form().operating());
        QCOMPARE(MessageBox::instance().shownCount(), shown);
        QCOMPARE(readFile(cut), edited);
        QVERIFY(pane(form(), "Text2")
                    .endsWith(QStringLiteral("取り消されたため、取り出しを中止しました。"
                                             "ファイルは書き込まれていません。\r\n")));
    }
};

QTEST_MAIN(WindowOperationTest)
#include "window_operation_test.moc"
