// The strip's menu, with the recording fake player and answered dialogs:
// each road writes what the command line writes for the same input (the
// window in one folder, the command line in another), a cancelled dialog
// writes nothing, and the entries follow what can be done.
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QtTest>

#include "dialogs.h"
#include "player_view.h"
#include "texts.h"
#include "window_fixture.h"

using namespace splicora;
using namespace splicora::window;
using namespace splicora::window::test;
using splicora::player::FakeMediaPlayer;

namespace {

int cli(const QStringList& args) { return runProgram(QStringLiteral(SPLICORA_CLI), args); }

}  // namespace

class WindowMenuTest : public WindowFixture {
    Q_OBJECT

  private:
    QString m_tone;  // 3 s of a tone, 128 kb/s
    QString m_gaps;  // tone, 3 s of silence, tone

    // The same file in a folder for the window and one for the command line.
    QPair<QString, QString> twoCopies(const QString& source, const QString& folder) {
        QDir(m_dir.path()).mkpath(folder + QStringLiteral("/window"));
        QDir(m_dir.path()).mkpath(folder + QStringLiteral("/cli"));
        const QString name = QFileInfo(source).fileName();
        const QString w = m_dir.filePath(folder + QStringLiteral("/window/") + name);
        const QString c = m_dir.filePath(folder + QStringLiteral("/cli/") + name);
        QFile::copy(source, w);
        QFile::copy(source, c);
        return {w, c};
    }
    static QString beside(const QString& path, const QString& name) {
        return QFileInfo(path).path() + u'/' + name;
    }
    void trigger(Form1& form, const char* name) {
        auto* a = form.findChild<QAction*>(QString::fromLatin1(name));
        QVERIFY(a);
        a->trigger();
        QTRY_VERIFY(!form.operating());
    }
    void setRange(Form1& form, int start, int end) {
        control<SpinControl>(form, "UpDown3")->setValue(start);
        control<SpinControl>(form, "UpDown4")->setValue(end);
    }

    // Frames 30..50 cut by the window from w and by the command line from c.
    void cutInBoth(Form1& form, const QString& w, const QString& c) {
        dropFiles(form, {w});
        setRange(form, 30, 50);
        QTest::mouseClick(control<QPushButton>(form, "Command6"), Qt::LeftButton);
        QTRY_VERIFY(!form.operating());
        QCOMPARE(cli({"cut", c, "30", "50"}), 0);
    }

  private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        const QString wav = m_dir.filePath(QStringLiteral("tone.wav"));
        m_tone = m_dir.filePath(QStringLiteral("tone.mp3"));
        QCOMPARE(makeToneWav(wav, 3), 0);
        QCOMPARE(runProgram(QStringLiteral("lame"), {"--quiet", "-b", "128", wav, m_tone}), 0);
        const QString gapsWav = m_dir.filePath(QStringLiteral("gaps.wav"));
        m_gaps = m_dir.filePath(QStringLiteral("gaps.mp3"));
        QCOMPARE(
            makeToneWav(gapsWav, 9, QStringLiteral(",volume='if(between(t,3,6),0,1)':eval=frame")),
            0);
        QCOMPARE(runProgram(QStringLiteral("lame"), {"--quiet", "-b", "128", gapsWav, m_gaps}), 0);
    }

    // Export, then the edited WAV (here the exported one) written back.
    void exportAndWriteBackFromWav() {
        const auto [w, c] = twoCopies(m_tone, QStringLiteral("export"));
        FakeMediaPlayer player;
        player.lengthValue = 3.0;
        Form1 form(&player, options());
        dropFiles(form, {w});
        setRange(form, 20, 60);
        trigger(form, "MenuExportWav");
        QCOMPARE(cli({"export", c, "20", "60"}), 0);
        const QString name = QStringLiteral("tone-(20-60).wav");
        QVERIFY(QFile::exists(beside(w, name)));
        QCOMPARE(readFile(beside(w, name)), readFile(beside(c, name)));

        const int calls = FileDialog::instance().callCount();
        FileDialog::instance().setNextCancel();
        trigger(form, "MenuFromWav");
        QCOMPARE(FileDialog::instance().callCount(), calls + 1);
        QVERIFY(!QFile::exists(beside(w, QStringLiteral("tone-rep.mp3"))));

        FileDialog::instance().setNextFileName(beside(w, name));
        trigger(form, "MenuFromWav");
        QCOMPARE(FileDialog::instance().lastFilter(), texts::kWavFilter);
        QCOMPARE(cli({"splice", "--from-wav", beside(c, QStringLiteral("tone-(20-60).ini"))}), 0);
        QVERIFY(QFile::exists(beside(w, QStringLiteral("tone-rep.mp3"))));
        QCOMPARE(readFile(beside(w, QStringLiteral("tone-rep.mp3"))),
                 readFile(beside(c, QStringLiteral("tone-rep.mp3"))));
    }

    // The cut's record written back with silenced seams; again with other
    // bytes in place asks, and No keeps them.
    void writeBackWithSilencedSeams() {
        const auto [w, c] = twoCopies(m_tone, QStringLiteral("repair"));
        FakeMediaPlayer player;
        player.lengthValue = 3.0;
        Form1 form(&player, options());
        cutInBoth(form, w, c);
        const QString record = QStringLiteral("tone-(30-50).ini");
        FileDialog::instance().setNextFileName(beside(w, record));
        trigger(form, "MenuRepairSeams");
        QCOMPARE(FileDialog::instance().lastFilter(), texts::kRecordFilter);
        QCOMPARE(cli({"splice", "--repair-seams", beside(c, record)}), 0);
        const QStringList written =
            QDir(QFileInfo(w).path()).entryList({QStringLiteral("*rep*")}, QDir::Files);
        QCOMPARE(written.size(), 1);
        const QByteArray bytes = readFile(beside(w, written[0]));
        QCOMPARE(bytes, readFile(beside(c, written[0])));

        QFile out(beside(w, written[0]));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write("other");
        out.close();
        const int shown = MessageBox::instance().shownCount();
        MessageBox::instance().setNextAnswer(QMessageBox::No);
        FileDialog::instance().setNextFileName(beside(w, record));
        trigger(form, "MenuRepairSeams");
        QCOMPARE(MessageBox::instance().shownCount(), shown + 1);
        QVERIFY(pane(form, "Text2").endsWith(texts::kReplaceNotOverwritten + "\r\n"));
        QCOMPARE(readFile(beside(w, written[0])), QByteArray("other"));
    }

    // The cut written back as audio, re-encoded in place of its frames (here
    // the cut as it was cut: an edit of the same length).
    void writeBackReencoded() {
        const auto [w, c] = twoCopies(m_tone, QStringLiteral("reencode"));
        FakeMediaPlayer player;
        player.lengthValue = 3.0;
        Form1 form(&player, options());
        cutInBoth(form, w, c);
        const QString record = QStringLiteral("tone-(30-50).ini");
        FileDialog::instance().setNextFileName(beside(w, record));
        trigger(form, "MenuReencode");
        QCOMPARE(cli({"splice", beside(c, record), "--reencode"}), 0);
        const QString out = QStringLiteral("tone-rep.mp3");
        QVERIFY(
            pane(form, "Text2").endsWith(beside(w, out) + QStringLiteral("に書き出しました\r\n")));
        QCOMPARE(readFile(beside(w, out)), readFile(beside(c, out)));
    }

    // The split at silences: the command line's pieces with its defaults.
    void splitAtSilences() {
        const auto [w, c] = twoCopies(m_gaps, QStringLiteral("split"));
        FakeMediaPlayer player;
        player.lengthValue = 9.0;
        Form1 form(&player, options());
        dropFiles(form, {w});
        trigger(form, "MenuSplitSilence");
        QCOMPARE(cli({"split", "--silence", c}), 0);
        for (const char* piece : {"gaps-01.mp3", "gaps-02.mp3"}) {
            const QString name = QString::fromLatin1(piece);
            QVERIFY2(QFile::exists(beside(w, name)), piece);
            QCOMPARE(readFile(beside(w, name)), readFile(beside(c, name)));
            QVERIFY(
                pane(form, "Text2").contains(beside(w, name) + QStringLiteral("に書き出しました")));
        }
        // A file without a silence says so and writes nothing.
        dropFiles(form, {m_tone});
        trigger(form, "MenuSplitSilence");
        QVERIFY(pane(form, "Text2").endsWith(texts::kNoSilence + "\r\n"));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("tone-01.mp3"))));
    }

    // What the menu offers: the edits and the file's roads only with a
    // file; the write-backs, which pick their record, always.
    void entriesFollowTheWindow() {
        FakeMediaPlayer player;
        player.lengthValue = 3.0;
        Form1 form(&player, options());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* strip = control<player::PlayerView>(form, "MediaPlayer1")->seekBar();
        auto* menu = form.findChild<QMenu*>(QStringLiteral("StripMenu"));
        QVERIFY(menu);
        const auto enabled = [&](const char* name) {
            return form.findChild<QAction*>(QString::fromLatin1(name))->isEnabled();
        };
        emit strip->customContextMenuRequested(QPoint(10, 10));
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(!enabled("EditDelete") && !enabled("MenuExportWav") &&
                !enabled("MenuSplitSilence"));
        QVERIFY(enabled("MenuFromWav") && enabled("MenuRepairSeams") && enabled("MenuReencode"));
        menu->hide();
        dropFiles(form, {m_tone});
        emit strip->customContextMenuRequested(QPoint(10, 10));
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(enabled("EditDelete") && enabled("MenuExportWav") && enabled("MenuSplitSilence"));
        QVERIFY(!enabled("EditUndo") && enabled("MenuReencode"));
        menu->hide();
        QStringList captions;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) captions << a->text();
        QCOMPARE(captions,
                 (QStringList{texts::kMenuDelete, texts::kMenuGainUp, texts::kMenuGainDown,
                              texts::kMenuFadeIn, texts::kMenuFadeOut, texts::kMenuUndo,
                              texts::kMenuRedo, texts::kMenuWriteEdits, texts::kMenuExportWav,
                              texts::kMenuFromWav, texts::kMenuReencode, texts::kMenuRepairSeams,
                              texts::kMenuSplitSilence}));
    }
};

QTEST_MAIN(WindowMenuTest)
#include "window_menu_test.moc"
