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

// splcra.ini beside the program, or in the user's configuration folder when
// the program's folder cannot be written (an installed program). The user's
// file wins once it exists; until then a file beside the program is read
// (the settings an installation came with) and the user's file is written.
SettingsLocation defaultSettingsLocation();

// The same choice for a given file beside the program, whether that one can
// be written, and the user's file.
SettingsLocation chooseSettingsLocation(const QString& beside, bool besideWritable,
                                        const QString& fallback);

// All four values, or nothing when the file is missing, ends early or holds
// a line that is not a number of its width.
std::optional<SettingsValues> readSettings(const QString& path, analysis::FileSystem& fs);

// Creates or replaces the file whole. False when it cannot be written.
bool writeSettings(const QString& path, const SettingsValues& values, analysis::FileSystem& fs);

}  // namespace splicora::window
