// The fixtures the window's test classes share: a temporary folder, window
// options whose settings file lies in it, two 500-frame files to load and
// what the tag and info panes show for them; and a window that has analysed
// a file before each test.
#pragma once

#include <QFile>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include "fake_media_player.h"
#include "form1.h"
#include "spin_control.h"
#include "window_test_support.h"

namespace splicora::window::test {

inline const QString kTagPaneWithTag =
    QStringLiteral("ID3v1タグ         :あり\r\nWAVEヘッダー      :なし\r\n");
inline const QString kTagPaneNoTag =
    QStringLiteral("ID3v1タグ         :なし\r\nWAVEヘッダー      :なし\r\n");

// The info pane for l3Frames(500), with or without a tag after them.
inline QString infoPane500(int fileSize) {
    return QStringLiteral(
               "オーディオ種類    : MPEG Layer III\r\n"
               "ビットレート      : 128kb/s\r\n"
               "サンプリングレート：44100Hz\r\n"
               "チャンネルモード  ：Joint stereo\r\n"
               "演奏時間          ：0分13秒\r\n"
               "ファイルサイズ    ：%1\r\n"
               "バイト数/フレーム ：418\r\n"
               "総フレーム数      ：500\r\n")
        .arg(fileSize);
}

// The base of the window's test classes. It has no slots: each class keeps
// its own initTestCase, init and cleanup, which call the helpers here.
class WindowFixture : public QObject {
  protected:
    QTemporaryDir m_dir;
    QString m_plain;   // 500 frames, nothing else
    QString m_tagged;  // 500 frames and an ID3v1 tag

    // Options for a window that starts from the defaults: the settings file
    // lies in the folder and is removed first.
    Form1Options options(const QString& settingsName = QStringLiteral("splcra.ini")) {
        Form1Options o;
        o.settingsPath = m_dir.filePath(settingsName);
        QFile::remove(o.settingsPath);
        return o;
    }

    // Writes m_plain and m_tagged into the folder.
    void writeAudioFiles() {
        m_plain = writeFile(m_dir, QStringLiteral("plain.mp3"), l3Frames(500));
        m_tagged = writeFile(m_dir, QStringLiteral("tagged.mp3"), l3Frames(500) + id3v1());
    }
};

// 500 frames of 417 bytes whose filler carries the frame number, so that a
// cut of the wrong frames shows.
inline QByteArray numberedFrames(int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        QByteArray f = frame(kL3Header, 417);
        for (int b = 4; b < 417; ++b) f[b] = char(1 + i % 200);
        out += f;
    }
    return out;
}

// A window with the recording fake player that has analysed m_source, 500
// numbered frames (S = 13 s / 500 = 0.026 s): the test class writes the file
// once with writeSource() and calls openSource() from init() and
// closeSource() from cleanup().
class LoadedWindowFixture : public WindowFixture {
  protected:
    QString m_source;
    player::FakeMediaPlayer* m_player = nullptr;
    Form1* m_form = nullptr;

    Form1& form() { return *m_form; }
    SpinControl* up3() { return control<SpinControl>(form(), "UpDown3"); }
    SpinControl* up4() { return control<SpinControl>(form(), "UpDown4"); }

    void setRange(int start, int end) {
        up3()->setValue(start);
        up4()->setValue(end);
        QCOMPARE(form().startFrame(), start);
        QCOMPARE(form().endFrame(), end);
    }

    void writeSource() {
        m_source = writeFile(m_dir, QStringLiteral("song.mp3"), numberedFrames(500));
    }

    // The window reads and writes through fs; null for the real file system.
    void openSource(analysis::FileSystem* fs = nullptr) {
        m_player = new player::FakeMediaPlayer;
        m_player->lengthValue = 13.0;
        Form1Options o;
        o.settingsPath = m_dir.filePath(QStringLiteral("splcra.ini"));
        o.fileSystem = fs;
        m_form = new Form1(m_player, o);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        dropFiles(*m_form, {m_source});
        QCOMPARE(enabledCount(*m_form), 12);
        QCOMPARE(m_form->secPerFrame(), 0.026);
        m_player->clear();
    }

    // Clicks a cut or write-back button and waits for the command to end:
    // it runs off the window's thread.
    void clickAndWait(const char* name) {
        QTest::mouseClick(control(form(), name), Qt::LeftButton);
        QTRY_VERIFY(!form().operating());
    }

    void closeSource() {
        delete m_form;
        delete m_player;
    }
};

}  // namespace splicora::window::test
