// Silences long enough to split at, found in one peak level per frame.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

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

}  // namespace splicora::split
