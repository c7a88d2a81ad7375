// The settings file splcra.ini: the states of the two options and the
// window's top and left edges (in 1/1440 inch), one value per line.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "file_io.h"

namespace splicora::window {

struct SettingsValues {
    int16_t check1 = 0;  // 0 unticked, 1 ticked, 2 greyed
    int16_t check2 = 0;
    int32_t top = 0;
    int32_t left = 0;
};

// Where splcra.ini is read at start-up and written at close.
struct SettingsLocation {
    QString readPath;
    QString writePath;
};

// splcra.ini is written in the user's configuration folder, whoever runs the
// program (root too): never beside the program, which an installation owns.
// The user's file is read once it exists; until then a file beside the
// program (the settings an installation came with) is read. The folder is
// made when missing.
SettingsLocation defaultSettingsLocation();

// The user's file: $XDG_CONFIG_HOME/splicora/splcra.ini, or
// ~/.config/splicora/splcra.ini when XDG_CONFIG_HOME is unset or not absolute.
QString userSettingsPath();

// The same choice for a given file beside the program and the user's file.
SettingsLocation chooseSettingsLocation(const QString& beside, const QString& user);

// All four values, or nothing when the file is missing, ends early or holds
// a line that is not a number of its width.
std::optional<SettingsValues> readSettings(const QString& path, analysis::FileSystem& fs);

// Creates or replaces the file whole. False when it cannot be written.
bool writeSettings(const QString& path, const SettingsValues& values, analysis::FileSystem& fs);

}  // namespace splicora::window
