#include "commands.h"

namespace splicora::cli {

// Filled in with the cut-and-splice library.
int runCut(const std::vector<std::string>&) { return usageError("cut: not available yet"); }
int runSplice(const std::vector<std::string>&) { return usageError("splice: not available yet"); }

}  // namespace splicora::cli
