// splicora-cli: analyse, cut and splice MPEG audio files without a window,
// through the same core as the desktop program.
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "signals.h"

namespace splicora::cli {

namespace {
constexpr const char* kUsage =
    "usage:\n"
    "  splicora-cli analyse FILE [--json]\n"
    "  splicora-cli cut FILE START END [--no-record] [--json]\n"
    "  splicora-cli splice RECORD [--json]\n";
}

int usageError(const std::string& message) {
    if (!message.empty()) std::cerr << "splicora-cli: " << message << "\n";
    std::cerr << kUsage;
    return 2;
}

int parsePathAndJson(const std::vector<std::string>& args, const std::string& command,
                     const std::string& pathName, std::string& path, bool& json) {
    path.clear();
    json = false;
    for (const auto& a : args) {
        if (a == "--json") {
            json = true;
        } else if (path.empty() && !(a.size() > 1 && a[0] == '-')) {
            path = a;
        } else {
            return usageError(command + ": unexpected argument: " + a);
        }
    }
    if (path.empty()) return usageError(command + ": " + pathName + " is missing");
    return 0;
}

}  // namespace splicora::cli

int main(int argc, char** argv) {
    using namespace splicora::cli;
    installSignalCleanup();
    if (argc < 2) return usageError("");
    const std::string cmd = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (cmd == "--help" || cmd == "-h") {
        std::cout << kUsage;
        return 0;
    }
    if (cmd == "analyse") return runAnalyse(args);
    if (cmd == "cut") return runCut(args);
    if (cmd == "splice") return runSplice(args);
    return usageError("unknown command: " + cmd);
}
