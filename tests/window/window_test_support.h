// Helpers for the window's tests: small MPEG files built byte by byte, the
// window's controls found by their names, drops and key presses.
#pragma once

#include <QByteArray>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "form1.h"
#include "frame_index_model.h"

namespace splicora::window::test {

// One frame: the four header bytes, then filler (0x55, never a sync byte).
inline QByteArray frame(const char* header, int len) {
    QByteArray f(len, char(0x55));
    for (int i = 0; i < 4 && i < len; ++i) f[i] = header[i];
    return f;
}

// MPEG-1 Layer III, 128 kb/s, 44100 Hz, joint stereo, no padding: 417 bytes.
inline const char kL3Header[4] = {char(0xFF), char(0xFB), char(0x90), char(0x64)};

inline QByteArray l3Frames(int count) {
    const QByteArray f = frame(kL3Header, 417);
    QByteArray out;
    out.reserve(count * 417);
    for (int i = 0; i < count; ++i) out += f;
    return out;
}

inline QByteArray id3v1() {
    QByteArray t(128, ' ');
    t[0] = 'T';
    t[1] = 'A';
    t[2] = 'G';
    return t;
}

inline QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    f.write(bytes);
    return path;
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

template <typename T = QWidget>
T* control(Form1& form, const char* name) {
    T* w = form.findChild<T*>(QString::fromLatin1(name));
    if (!w) qFatal("no control %s", name);
    return w;
}

inline QString pane(Form1& form, const char* name) {
    return Form1::paneText(control<QPlainTextEdit>(form, name));
}

// Drags the data over Text3 and drops it, as a file manager would.
inline void dropData(Form1& form, const QMimeData& data) {
    QWidget* text3 = control(form, "Text3");
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(text3, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(text3, &drop);
}

inline void dropFiles(Form1& form, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    dropData(form, data);
}

inline void dropText(Form1& form, const QString& text) {
    QMimeData data;
    data.setText(text);
    dropData(form, data);
}

// The twelve controls that need an analysed file.
inline const char* const kTwelve[] = {"UpDown3",  "UpDown4",   "Command4",  "Command5",
                                      "Command2", "Command7",  "Command8",  "Command6",
                                      "Command3", "Command10", "Command11", "Command9"};

inline int enabledCount(Form1& form) {
    int n = 0;
    for (const char* name : kTwelve) n += control(form, name)->isEnabled() ? 1 : 0;
    return n;
}

// Runs a program (an encoder, the command line) to its end; its exit code,
// or -1 when it did not end within a minute.
inline int runProgram(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) return -1;
    return p.exitCode();
}

// Makes a WAV of `seconds` of a 440 Hz tone (a filter of ffmpeg's may follow
// in `filter`, e.g. ",volume=..."), stereo at 44100 Hz; its exit code.
inline int makeToneWav(const QString& wav, int seconds, const QString& filter = {}) {
    return runProgram(QStringLiteral("ffmpeg"),
                      {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                       QStringLiteral("sine=frequency=440:duration=%1").arg(seconds) + filter,
                       "-ac", "2", "-ar", "44100", wav});
}

}  // namespace splicora::window::test
