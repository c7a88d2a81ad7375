/*
 * Decides from the command line whether to print help, print the version or open the window, and
 * takes the one file to open; startAction reads the raw argv before the toolkit starts, while
 * fileArgument reads the list the toolkit leaves afterwards.
 */
#include "command_line.h"

#include <cstring>

namespace splicora::app {

StartAction startAction(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // Arguments after "--" are never looked at here, so "-- --help" opens the window.
        if (std::strcmp(a, "--") == 0) break;
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) return StartAction::Help;
        if (std::strcmp(a, "--version") == 0 || std::strcmp(a, "-V") == 0) {
            return StartAction::Version;
        }
    }
    return StartAction::Window;
}

std::string helpText() {
    return "usage: splicora [FILE]\n"
           "Opens the window. FILE (.mp2, .mp3, .mpa) is analysed as a file dropped on the\n"
           "file-name box would be.\n"
           "  -h, --help     show this text\n"
           "  -V, --version  show the version\n";
}

// SPLICORA_VERSION must expand to a string literal, which joins the adjacent literals at compile
// time.
std::string versionText() { return "splicora " SPLICORA_VERSION "\n"; }

FileArgument fileArgument(const QStringList& arguments) {
    FileArgument out;
    bool options = true;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (options && a == QStringLiteral("--")) {
            options = false;
            continue;
        }
        // A lone "-" counts as a file; after "--", even "-x" does.
        if (options && a.startsWith(u'-') && a.size() > 1) {
            out.error = QStringLiteral("unknown option: ") + a;
            return out;
        }
        // With "a.mp3 b.mp3", error is set and file still holds a.mp3.
        if (out.file) {
            out.error = QStringLiteral("one FILE at most");
            return out;
        }
        out.file = a;
    }
    return out;
}

}  // namespace splicora::app
