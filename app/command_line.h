// The desktop program's arguments: --help and --version print and end the
// program before anything needs a display; otherwise at most one FILE, which
// the window opens as a drop on its path box would.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

namespace splicora::app {

enum class StartAction { Window, Help, Version };

// Looks at the raw arguments, before the toolkit takes its own: a --help or
// -h, or a --version or -V, before any "--".
StartAction startAction(int argc, const char* const* argv);

std::string helpText();
std::string versionText();

struct FileArgument {
    std::optional<QString> file;  // nothing: the window opens empty
    QString error;                // set when the arguments cannot be taken
};

// The arguments the toolkit has left (the program's name first): one FILE at
// most; "--" ends the options.
FileArgument fileArgument(const QStringList& arguments);

}  // namespace splicora::app
