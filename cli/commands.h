// The sub-commands of splicora-cli. Each returns the process exit code:
// 0 done, 1 refused or stopped early, 2 bad arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace splicora::cli {

int runAnalyse(const std::vector<std::string>& args);
int runCut(const std::vector<std::string>& args);
int runSplice(const std::vector<std::string>& args);
int runExport(const std::vector<std::string>& args);
// splice with --from-wav among its arguments re-encodes from the exported WAV.
bool wantsFromWav(const std::vector<std::string>& args);
int runSpliceFromWav(const std::vector<std::string>& args);

int usageError(const std::string& message);

// A frame number: an optional minus sign and decimal digits, nothing else;
// numbers too large for 32 bits come back saturated.
std::optional<int64_t> parseFrameNumber(const std::string& s);

// Reads the arguments of a command that takes one path and --json. Returns 0
// when they are right, else the usage error's exit code.
int parsePathAndJson(const std::vector<std::string>& args, const std::string& command,
                     const std::string& pathName, std::string& path, bool& json);

}  // namespace splicora::cli
