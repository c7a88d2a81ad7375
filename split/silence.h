// Silences long enough to split at, found in one peak level per frame.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "piece_plan.h"
#include "source_frames.h"

namespace splicora::split {

struct Silence {
    int64_t firstFrame = 0;  // 0-based, of the levels given
    int64_t endFrame = 0;    // one past the last quiet frame
};

// Runs of frames whose level is quiet(level) and that last more than
// minFrames frames. A run that touches the start or the end of the file is
// no pause between two pieces and is left out.
std::vector<Silence> findSilences(std::span<const uint8_t> levels,
                                  const std::function<bool(uint8_t)>& quiet, int64_t minFrames);

// The silences found in levels, one per frame as the overview gives them
// (it counts the encoder's header frame as a frame), and a split point in the
// middle of each, on the gapless timeline of grid.
struct SilenceCuts {
    std::vector<Silence> silences;  // of the audio frames, from 0
    std::vector<int64_t> cuts;
};
SilenceCuts silenceCuts(std::vector<uint8_t> levels, const SourceFrames& s, const Grid& grid,
                        const std::function<bool(uint8_t)>& quiet, double minSeconds);

}  // namespace splicora::split
