// The rules that turn a wish in decibels into global_gain steps: one step is
// 2^(1/4) in amplitude, 1.505 dB. Pure functions.
#pragma once

#include <cstdint>
#include <optional>

namespace splicora::level {

inline constexpr double kDbPerStep = 1.505;

// round(db / 1.505): the steps a gain of db decibels adds.
int gainSteps(double db);

// The decibels that steps make: steps x 20 log10(2^(1/4)).
double stepsDb(int steps);

enum class FadeDirection { In, Out };

// The step change of granule j of a fade over count granules (j from 0):
// the amplitude follows (1 - x)^2 with x running from 0 at the loud end to 1
// at the silent end, rounded to whole steps. Nothing means silence: the
// granule's global_gain goes to 0. The silent end's granule is always silent.
std::optional<int> fadeSteps(int64_t j, int64_t count, FadeDirection direction);

// The whole steps that bring a file measured at loudness (LUFS) and true
// peak (dBTP) towards target (LUFS) without taking the peak above peakLimit
// (dBTP): the rounded steps to the target, lowered while they would pass the limit.
int loudnessSteps(double loudness, double truePeak, double target, double peakLimit);
// The most whole steps that keep a file's true peak at or below target (dBTP).
int peakSteps(double truePeak, double target);

}  // namespace splicora::level
