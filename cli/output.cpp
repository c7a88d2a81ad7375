/*
 * Results go to stdout through writeOut, which flushes std::cout and then loops on write(2) until
 * all of the text is taken. The first failure sets a file-wide flag, so every later call returns
 * false at once and the error is printed only once. printError puts messages on stderr with the
 * program's name in front.
 */
#include "output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "messages.h"

namespace splicora::cli {

namespace {
bool g_stdoutFailed = false;
}

bool writeOut(std::string_view text) {
    if (g_stdoutFailed) return false;
    std::cout.flush();  // anything a command printed the stream way goes first
    while (!text.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        // A write that takes zero bytes counts as a failure too; with no errno to report, it is
        // shown as ENOSPC.
        if (n <= 0) {
            g_stdoutFailed = true;
            printError(std::string("cannot write to standard output: ") +
                       std::strerror(n < 0 ? errno : ENOSPC));
            return false;
        }
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool stdoutFailed() { return g_stdoutFailed; }

void printError(std::string_view message) {
    std::cerr << "splicora-cli: " + localizedText(message) + "\n" << std::flush;
}

std::string clobberMessage(std::string_view command, std::string_view existing) {
    return std::string(command) + ": " + std::string(existing) +
           " already exists; nothing was written (--no-clobber)";
}

void refuseClobber(std::string_view command, std::string_view existing) {
    printError(clobberMessage(command, existing));
}

}  // namespace splicora::cli
