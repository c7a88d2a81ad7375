// The fixture the window's test classes share: a temporary folder, window
// options whose settings file lies in it, two 500-frame files to load, and
// what the tag and info panes show for them.
#pragma once

#include <QFile>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include "form1.h"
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

// The base of a test class: its slots stay in the class itself.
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

}  // namespace splicora::window::test
