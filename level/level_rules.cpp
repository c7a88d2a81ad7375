#include "level_rules.h"

#include <algorithm>
#include <cmath>

namespace splicora::level {

namespace {
// Exact decibels of one step, for checks against a limit.
const double kStepDb = 20.0 * std::log10(std::pow(2.0, 0.25));
// The step range of a global_gain field.
constexpr int kMaxSteps = 255;
}  // namespace

int gainSteps(double db) {
    if (std::isnan(db)) return 0;
    return static_cast<int>(
        std::clamp(std::round(db / kDbPerStep), double{-kMaxSteps}, double{kMaxSteps}));
}

double stepsDb(int steps) { return steps * kStepDb; }

std::optional<int> fadeSteps(int64_t j, int64_t count, FadeDirection direction) {
    if (count <= 0) return 0;
    // x: 0 at the loud end, 1 at the silent end.
    const double x = direction == FadeDirection::Out
                         ? static_cast<double>(j + 1) / static_cast<double>(count)
                         : 1.0 - static_cast<double>(j) / static_cast<double>(count);
    const double amplitude = (1.0 - x) * (1.0 - x);
    if (amplitude <= 0.0) return std::nullopt;
    return static_cast<int>(std::lround(4.0 * std::log2(amplitude)));
}

int loudnessSteps(double loudness, double truePeak, double target, double peakLimit) {
    if (!std::isfinite(loudness)) return 0;  // too quiet to measure: left as it is
    const int steps = gainSteps(target - loudness);
    const int most = peakSteps(truePeak, peakLimit);
    return std::min(steps, most);
}

int peakSteps(double truePeak, double target) {
    if (!std::isfinite(truePeak)) return 0;  // digital silence: nothing to bring up
    const double room = (target - truePeak) / kStepDb;
    return static_cast<int>(
        std::clamp(std::floor(room + 1e-9), double{-kMaxSteps}, double{kMaxSteps}));
}

}  // namespace splicora::level
