// What a preview plays of an edited file: the deleted stretches are skipped
// (the output runs on from the stretch's end without a pause) and the level
// changes scale the samples. Times are seconds on the media's timeline.
#pragma once

#include <cstdint>
#include <vector>

namespace splicora::player {

struct PreviewPlan {
    struct Skip {
        double start = 0.0, end = 0.0;  // [start, end)
    };
    enum class Shape { Flat, FadeIn, FadeOut };
    struct Level {
        double start = 0.0, end = 0.0;  // [start, end)
        double db = 0.0;                // Flat: the gain
        Shape shape = Shape::Flat;
    };
    std::vector<Skip> skips;  // in order, not overlapping
    std::vector<Level> levels;

    bool empty() const { return skips.empty() && levels.empty(); }
    // The amplitude factor at t: the product of every level over t (a fade
    // follows (1 - x)^2 from its loud end, as the written fade does).
    double factorAt(double t) const;
};

// The plan in samples of one media: skips as [start, end) sample ranges, and
// the walk from an output count to the media sample it plays.
class SamplePlan {
  public:
    SamplePlan() = default;
    SamplePlan(const PreviewPlan& plan, int sampleRate);

    bool hasLevels() const { return !m_plan.levels.empty(); }
    // s itself, or the end of the skip that holds it (again when that end
    // starts another).
    int64_t skipForward(int64_t s) const;
    // The first skip start after s, or `limit` when none comes before it.
    int64_t nextSkipStart(int64_t s, int64_t limit) const;
    // The media sample heard after `played` output samples from `from`.
    int64_t mediaAfter(int64_t from, int64_t played) const;
    // The amplitude factor at sample s.
    double factorAt(int64_t s) const;

  private:
    PreviewPlan m_plan;
    int m_rate = 0;
    std::vector<std::pair<int64_t, int64_t>> m_skips;
};

}  // namespace splicora::player
