// What the command line does when it is interrupted or hits the file-size
// limit: no temporary file of an unfinished output is left behind.
#pragma once

namespace splicora::cli {

// On SIGINT, SIGTERM and SIGHUP the temporary files being written are removed
// and the program ends with 128 + the signal's number (130, 143, 129); a
// signal that was ignored when the program started stays ignored. SIGXFSZ is
// ignored, so a write past the file-size limit fails with EFBIG and the
// command reports it like any failed write.
void installSignalCleanup();

}  // namespace splicora::cli
