#include "signals.h"

#include <signal.h>
#include <unistd.h>

#include "file_io.h"

namespace splicora::cli {

namespace {

constexpr int kCleanedUp[] = {SIGINT, SIGTERM, SIGHUP};

// Only async-signal-safe calls: unlink() of paths kept in fixed buffers, then
// _exit().
extern "C" void removeTemporariesAndExit(int sig) {
    analysis::removeLiveTemporaryFiles();
    ::_exit(128 + sig);
}

}  // namespace

void installSignalCleanup() {
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndExit;
    ::sigemptyset(&action.sa_mask);
    for (const int sig : kCleanedUp) ::sigaddset(&action.sa_mask, sig);
    for (const int sig : kCleanedUp) {
        struct sigaction old {};
        // A signal ignored by whoever started the program (nohup, a
        // background job) stays ignored.
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &action, nullptr);
    }
    ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace splicora::cli
