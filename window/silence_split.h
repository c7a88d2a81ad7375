// The loaded file split at its silences as the command line's split
// --silence does with its defaults (below -48 dBFS for more than 2 s): the
// pieces NAME-01.EXT, NAME-02.EXT ... beside it, cut in the middle of each
// silence, all written or none.
#pragma once

#include <string>

#include "cutsplice.h"
#include "file_io.h"

namespace splicora::window {

inline constexpr double kSilenceThresholdDb = -48.0;
inline constexpr double kMinSilenceSeconds = 2.0;

// Logs each piece written, or why none was; false when none was.
bool splitAtSilences(const std::string& path, cutsplice::LogSink& log, analysis::FileSystem& fs);

}  // namespace splicora::window
