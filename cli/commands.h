// The sub-commands of splicora-cli. Each returns the process exit code:
// 0 done, 1 refused or stopped early, 2 bad arguments. A command reads its
// arguments with readArguments (args.h), prints results with writeOut and
// messages with printError (output.h).
#pragma once

#include <string>
#include <vector>

namespace splicora::cli {

int runAnalyse(const std::vector<std::string>& args);
int runCut(const std::vector<std::string>& args);
int runSplice(const std::vector<std::string>& args);
int runOverview(const std::vector<std::string>& args);
int runExport(const std::vector<std::string>& args);
int runSplit(const std::vector<std::string>& args);
int runGain(const std::vector<std::string>& args);
int runFade(const std::vector<std::string>& args);
int runNormalize(const std::vector<std::string>& args);
int runDelete(const std::vector<std::string>& args);
int runJoin(const std::vector<std::string>& args);
// splice RECORD --reencode: the edited cut written back as audio.
int runSpliceReencode(const std::vector<std::string>& args);
// splice with --from-wav among its arguments re-encodes from the exported WAV;
// without it, runSplice.
int runSpliceOrFromWav(const std::vector<std::string>& args);

// The text of --help: the synopsis, the arguments, one example per command.
std::string helpText();

// Prints message (when not empty) and the synopsis on stderr; returns 2.
int usageError(const std::string& message);

}  // namespace splicora::cli
