#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "value_lines.h"

namespace splicora::window {

namespace {
const QString kFileName = QStringLiteral("splcra.ini");
}

SettingsLocation defaultSettingsLocation() {
    const QString programDir = QCoreApplication::applicationDirPath();
    const QFileInfo dirInfo(programDir);
    const QString beside = QDir(programDir).filePath(kFileName);
    // An existing file beside the program that cannot be written back, or a
    // folder that cannot take a new one, sends the file to the user's folder.
    const QFileInfo fileInfo(beside);
    const bool besideUsable =
        dirInfo.isDir() && dirInfo.isWritable() && (!fileInfo.exists() || fileInfo.isWritable());
    if (besideUsable) return {beside, beside};
    const QString configDir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(configDir);
    return chooseSettingsLocation(beside, false, QDir(configDir).filePath(kFileName));
}

SettingsLocation chooseSettingsLocation(const QString& beside, bool besideWritable,
                                        const QString& fallback) {
    if (besideWritable) return {beside, beside};
    const bool fallbackThere = QFileInfo(fallback).exists() || QFileInfo(fallback).isSymLink();
    return {fallbackThere ? fallback : beside, fallback};
}

std::optional<SettingsValues> readSettings(const QString& path, analysis::FileSystem& fs) {
    cutsplice::ValueLinesReader reader;
    std::string error;
    if (!reader.open(path.toStdString(), fs, &error)) return std::nullopt;
    SettingsValues v;
    if (!reader.readInt16(v.check1) || !reader.readInt16(v.check2) || !reader.readInt32(v.top) ||
        !reader.readInt32(v.left)) {
        return std::nullopt;
    }
    return v;
}

bool writeSettings(const QString& path, const SettingsValues& values, analysis::FileSystem& fs) {
    cutsplice::ValueLinesWriter lines;
    lines.number(values.check1);
    lines.number(values.check2);
    lines.number(values.top);
    lines.number(values.left);
    std::string error;
    return cutsplice::writeValueLinesFile(path.toStdString(), lines, fs, &error);
}

}  // namespace splicora::window
