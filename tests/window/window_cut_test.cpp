// The cut and the write-back from the window, with the recording fake player
// and a 500-frame file whose frames carry their numbers: what they write,
// the question before replacing other bytes, and the refusals.
#include <QtTest>

#include "controls.h"
#include "dialogs.h"
#include "fake_media_player.h"
#include "window_fixture.h"

using namespace splicora::window;
using namespace splicora::window::test;

class WindowCutTest : public LoadedWindowFixture {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        writeSource();
    }

    void init() { openSource(); }

    void cleanup() { closeSource(); }

    void cutAndReplace() {
        setRange(10, 250);
        control<CheckBox>(form(), "Check1")->setValue(2);  // greyed still writes the record
        const QString cut = m_dir.filePath(QStringLiteral("song-(10-250).mp3"));
        const QString record = m_dir.filePath(QStringLiteral("song-(10-250).ini"));
        const QByteArray source = readFile(m_source);
        clickAndWait("Command6");
        QCOMPARE(readFile(cut), source.mid(9 * 417, 241 * 417));
        QVERIFY(QFile::exists(record));
        QVERIFY(pane(form(), "Text2").endsWith(cut + QStringLiteral("に取り出しました\r\n")));

        // Edit the cut: keep its first 100 frames.
        const QByteArray edited = readFile(cut).left(100 * 417);
        writeFile(m_dir, QStringLiteral("song-(10-250).mp3"), edited);
        FileDialog::instance().setNextFileName(record);
        clickAndWait("Command3");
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
        clickAndWait("Command3");
        QCOMPARE(FileDialog::instance().lastOfferedName(), record);
        QCOMPARE(pane(form(), "Text2"), logBefore);

        // Ticked: the cut alone, over the edited cut once the user says so.
        QFile::remove(record);
        control<CheckBox>(form(), "Check1")->setValue(1);
        MessageBox::instance().setNextAnswer(QMessageBox::Yes);
        clickAndWait("Command6");
        QCOMPARE(readFile(cut), source.mid(9 * 417, 241 * 417));
        QVERIFY(!QFile::exists(record));
    }

    // The range ends at the end frame's own last byte: frame 5 is padded to
    // 418 bytes, the last frame is 417. A record's fifth value read since
    // (the length of that record's end frame) leaves a cut to the last
    // frame ending at the file's end.
    void rangeEndsAtTheEndFramesOwnLastByte() {
        const char padded[4] = {char(0xFF), char(0xFB), char(0x92), char(0x64)};
        const QByteArray bytes = l3Frames(4) + frame(padded, 418) + l3Frames(15);
        const QString path = writeFile(m_dir, QStringLiteral("padded.mp3"), bytes);
        dropFiles(form(), {path});
        QCOMPARE(form().frameIndex().count(), 20);
        setRange(2, 5);
        clickAndWait("Command6");
        QCOMPARE(readFile(m_dir.filePath(QStringLiteral("padded-(2-5).mp3"))),
                 bytes.mid(417, 3 * 417 + 418));

        const QByteArray rec = path.toUtf8() + "\r\nmp3\r\n 418 \r\n 1669 \r\n 300 \r\n";
        FileDialog::instance().setNextFileName(
            writeFile(m_dir, QStringLiteral("other-(2-5).ini"), rec));
        MessageBox::instance().setNextAnswer(QMessageBox::No);
        clickAndWait("Command3");
        QCOMPARE(form().lastFrameLen(), 300);
        setRange(15, 20);
        clickAndWait("Command6");
        QCOMPARE(readFile(m_dir.filePath(QStringLiteral("padded-(15-20).mp3"))),
                 bytes.mid(4 * 417 + 418 + 9 * 417));
    }

    // A cut, record or written-back file that exists with other bytes is
    // replaced only after a yes; the very same bytes are written without asking.
    void overwriteAsksFirst() {
        MessageBox& box = MessageBox::instance();
        setRange(20, 30);
        const QString cut = m_dir.filePath(QStringLiteral("song-(20-30).mp3"));
        const QString record = m_dir.filePath(QStringLiteral("song-(20-30).ini"));
        const QString out = m_dir.filePath(QStringLiteral("song-rep.mp3"));
        QFile::remove(out);
        const QByteArray source = readFile(m_source);
        const QByteArray fresh = source.mid(19 * 417, 11 * 417);
        const int shown = box.shownCount();
        clickAndWait("Command6");
        const QByteArray recordBytes = readFile(record);
        clickAndWait("Command6");  // the same bytes
        QCOMPARE(box.shownCount(), shown);
        QCOMPARE(readFile(cut), fresh);

        // The user edited the cut: No keeps the edit and logs one line.
        const QByteArray edited = fresh.left(5 * 417);
        writeFile(m_dir, QStringLiteral("song-(20-30).mp3"), edited);
        QString log = pane(form(), "Text2");
        box.setNextAnswer(QMessageBox::No);
        clickAndWait("Command6");
        QCOMPARE(box.shownCount(), shown + 1);
        QCOMPARE(box.lastIcon(), QMessageBox::Question);
        QCOMPARE(box.lastButtons(), QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.lastDefault(), QMessageBox::No);
        QVERIFY2(box.lastText().endsWith(u'\n' + cut), qPrintable(box.lastText()));
        QVERIFY(!box.lastText().contains(record));  // its bytes stay the same
        QCOMPARE(
            pane(form(), "Text2"),
            log + QStringLiteral("既存のファイルを上書きしないため、取り出しを中止します。\r\n"));
        QCOMPARE(readFile(cut), edited);
        QCOMPARE(readFile(record), recordBytes);

        // Written back twice from the same edit: no question.
        FileDialog::instance().setNextFileName(record);
        clickAndWait("Command3");
        const QByteArray written = readFile(out);
        QCOMPARE(written, source.left(19 * 417) + edited + source.mid(30 * 417));
        FileDialog::instance().setNextFileName(record);
        clickAndWait("Command3");
        QCOMPARE(box.shownCount(), shown + 1);

        // Another edit: the written-back file would change; No keeps it.
        writeFile(m_dir, QStringLiteral("song-(20-30).mp3"), fresh.left(7 * 417));
        log = pane(form(), "Text2");
        box.setNextAnswer(QMessageBox::No);
        FileDialog::instance().setNextFileName(record);
        clickAndWait("Command3");
        QCOMPARE(box.shownCount(), shown + 2);
        QVERIFY(box.lastText().endsWith(u'\n' + out));
        QCOMPARE(
            pane(form(), "Text2"),
            log + QStringLiteral("既存のファイルを上書きしないため、置き換えを中止します。\r\n"));
        QCOMPARE(readFile(out), written);
    }

    void refusalsWriteNothing() {
        // Start after end: no bytes to cut.
        setRange(300, 200);
        clickAndWait("Command6");
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("song-(300-200).mp3"))));
        QVERIFY(pane(form(), "Text2").endsWith(QStringLiteral("取り出しを中止します。\r\n")));

        // A record that cannot be read leaves last_frame_len alone; one that is
        // read sets it even when the replacement is refused.
        const QString broken = writeFile(m_dir, QStringLiteral("broken.ini"), "only one line\r\n");
        FileDialog::instance().setNextFileName(broken);
        clickAndWait("Command3");
        QCOMPARE(form().lastFrameLen(), 417);
        QVERIFY(pane(form(), "Text2").contains(QStringLiteral("INIファイルを読み込めません。")));

        const char mono[4] = {char(0xFF), char(0xFB), char(0x90), char(0xC4)};
        writeFile(m_dir, QStringLiteral("mono.mp3"), frame(mono, 417).repeated(3));
        const QByteArray rec = m_source.toUtf8() + "\r\nmp3\r\n 4171 \r\n 104251 \r\n 300 \r\n";
        const QString record = writeFile(m_dir, QStringLiteral("mono.ini"), rec);
        QFile::remove(m_dir.filePath(QStringLiteral("song-rep.mp3")));
        FileDialog::instance().setNextFileName(record);
        clickAndWait("Command3");
        QCOMPARE(form().lastFrameLen(), 300);
        QVERIFY(pane(form(), "Text2")
                    .endsWith(QStringLiteral("書き戻すVrexと取り出し元のVrexで属性が違います。\r\nc"
                                             "hannnel Modeが違います。\r\n")));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("song-rep.mp3"))));
    }
};

QTEST_MAIN(WindowCutTest)
#include "window_cut_test.moc"
