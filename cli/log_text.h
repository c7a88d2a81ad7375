// The core's mes_out lines as a command's result: collected as the window's
// log shows them, then printed on stdout, or on stderr when the command was
// refused.
#pragma once

#include <string>

#include "cutsplice.h"
#include "json.h"

namespace splicora::cli {

// Collects mes_out lines as the log shows them: each line and CR LF.
class LogText : public cutsplice::LogSink {
  public:
    void mesOut(const std::string& line) override { text += line + "\r\n"; }
    std::string text;
};

// Prints a command's log: on stdout as its result, or on stderr when the
// command was refused. With --json the object on stdout (with the log added)
// is the result either way. -q leaves out the log of a command that wrote.
void printLog(bool json, bool written, const std::string& log, JsonObject& o);

}  // namespace splicora::cli
