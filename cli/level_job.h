// What a level command (gain, fade, normalize) asks for once its own
// arguments are read, and the run that every one of them shares: the
// stream read, the range, the edit worked out, the refusals, and the new
// file or the change in place.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "args.h"
#include "cutsplice.h"
#include "frame_place.h"
#include "gain_edit.h"
#include "json.h"

namespace splicora::cli {

// What one level command asks for, once its own arguments are read.
struct LevelJob {
    std::string command;  // "gain", "fade", "normalize"
    std::string suffix;   // of the default output name
    std::string path;
    std::optional<FramePlace> start, end;  // nothing: the whole file
    bool allowClamp = false;
    // The steps of granule j of count granules in the range.
    std::function<std::optional<int>(int64_t j, int64_t count)> steps;
    // The steps of every granule, when they are the same everywhere.
    std::optional<int> fixedSteps;
    // Lines said before the change is written (what was measured and applied).
    std::function<void(cutsplice::LogSink&, const level::LevelEdit&, int64_t first, int64_t last)>
        describe;
    // The command's own JSON members after "path".
    std::function<void(JsonObject&, const level::LevelEdit*)> addJson;
    // Runs before the frames are edited (normalize measures here); false refuses.
    std::function<bool(cutsplice::LogSink&)> prepare;
};

// Runs the job: prints what became of it (JSON or the log); the exit code.
int runLevel(const Arguments& a, LevelJob& job);

}  // namespace splicora::cli
