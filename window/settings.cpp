#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "value_lines.h"

namespace splicora::window {

namespace {
const QString kFileName = QStringLiteral("splcra.ini");

// The file that path finally names when it is a link (or a chain of links):
// the settings are written into the link's target, which a dot-file manager
// keeps elsewhere, instead of replacing the link by a file of its own. A
// target that does not exist yet is created; a loop of links is left as it is.
std::string linkTarget(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path p(path);
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) return p.string();
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) return path;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return path;
}
}  // namespace

SettingsLocation defaultSettingsLocation() {
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(kFileName);
    const QString user = userSettingsPath();
    QDir().mkpath(QFileInfo(user).path());
    return chooseSettingsLocation(beside, user);
}

QString userSettingsPath() {
    // The XDG base directory rule: a relative XDG_CONFIG_HOME is ignored.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/splicora/") + kFileName;
}

SettingsLocation chooseSettingsLocation(const QString& beside, const QString& user) {
    // A link counts as the user's file even when it names nothing yet.
    const bool userThere = QFileInfo(user).exists() || QFileInfo(user).isSymLink();
    return {userThere ? user : beside, user};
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
    return cutsplice::writeValueLinesFile(linkTarget(path.toStdString()), lines, fs, &error);
}

}  // namespace splicora::window
