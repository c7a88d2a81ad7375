/*
 * Finds quiet runs in one peak level per frame and turns each into a split point. silenceCuts
 * drops the header frame's level, pads or trims the levels to the audio frame count, converts
 * minSeconds to frames, calls findSilences, then maps each run's middle onto the gapless timeline.
 */
#include "silence.h"

#include <algorithm>
#include <cmath>

namespace splicora::split {

std::vector<Silence> findSilences(std::span<const uint8_t> levels,
                                  const std::function<bool(uint8_t)>& quiet, int64_t minFrames) {
    std::vector<Silence> out;
    const auto n = static_cast<int64_t>(levels.size());
    for (int64_t k = 0; k < n;) {
        if (!quiet(levels[size_t(k)])) {
            ++k;
            continue;
        }
        int64_t end = k;
        while (end < n && quiet(levels[size_t(end)])) ++end;
        // A run must last strictly more than minFrames frames and touch neither end of the levels.
        if (end - k > minFrames && k > 0 && end < n) out.push_back({k, end});
        k = end;
    }
    return out;
}

SilenceCuts silenceCuts(std::vector<uint8_t> levels, const SourceFrames& s, const Grid& grid,
                        const std::function<bool(uint8_t)>& quiet, double minSeconds) {
    if (s.stream.hasHeaderFrame() && !levels.empty()) levels.erase(levels.begin());
    levels.resize(size_t(s.frames()), 0);
    // 2 seconds at 44100 Hz with 1152 samples per frame gives floor(76.56) = 76, so a run needs 77
    // frames.
    const auto minFrames = int64_t(std::floor(minSeconds * s.sampleRate() / s.samplesPerFrame()));
    SilenceCuts out;
    out.silences = findSilences(levels, quiet, minFrames);
    // Frames 100 to 200 give sample 150 × 1152 = 172800, less the skipped start, clamped to at
    // least 1 and at most length − 1.
    for (const Silence& q : out.silences)
        out.cuts.push_back(std::clamp<int64_t>(
            (q.firstFrame + q.endFrame) * s.samplesPerFrame() / 2 - grid.gaplessStart, 1,
            std::max<int64_t>(grid.length() - 1, 1)));
    return out;
}

}  // namespace splicora::split
