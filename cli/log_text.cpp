/*
 * Prints a command's collected log: inside the JSON object, as stdout text unless quiet, or on
 * stderr when nothing was written.
 */
#include "log_text.h"

#include <iostream>

#include "capture_host.h"
#include "output.h"
#include "progress.h"

namespace splicora::cli {

void printLog(bool json, bool written, const std::string& log, JsonObject& o) {
    if (json) {
        o.add("log", log);
        writeOut(o.str() + "\n");
    } else if (written) {
        if (!quiet()) writeOut(toTerminalText(log));
    } else {
        std::cerr << toTerminalText(log);
    }
}

}  // namespace splicora::cli
