// Helpers shared by the player's tests: the real-encoder files, frame counts
// from the analysis, and files built by hand in a temporary folder.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtTest>
#include <string>

#include "analysis.h"

namespace splicora::player::test {

inline QString fixture(const char* name) {
    return qEnvironmentVariable("SPLICORA_FIXTURE_DIR") + QLatin1Char('/') + QLatin1String(name);
}

// The frame count that the analysis finds (the window's frame count).
inline int frameCount(const QString& path) {
    analysis::SilentHost host;
    const analysis::AnalysisResult r = analysis::analyse(path.toStdString(), host);
    return r.complete ? r.frameCount() : -1;
}

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline void putLe32(QByteArray& b, qsizetype at, quint32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

inline QByteArray le32(quint32 v) {
    QByteArray b(4, '\0');
    putLe32(b, 0, v);
    return b;
}

}  // namespace splicora::player::test
