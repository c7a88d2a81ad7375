// The command line's two streams: results on stdout, each written whole in one
// write so that parallel runs sharing a pipe or file never mix their lines,
// and messages on stderr.
#pragma once

#include <string>
#include <string_view>

namespace splicora::cli {

// Writes text to stdout in one write(2) (continued only where the system
// wrote part of it). When stdout fails it says so on stderr once, remembers
// it and returns false.
bool writeOut(std::string_view text);

// True once a write to stdout has failed.
bool stdoutFailed();

// One message line on stderr: "splicora-cli: " and message, in the user's
// language (messages.h).
void printError(std::string_view message);

// The one line of a --no-clobber refusal: command's output existing exists.
void refuseClobber(std::string_view command, std::string_view existing);
// Its text, without the program's name.
std::string clobberMessage(std::string_view command, std::string_view existing);

}  // namespace splicora::cli
