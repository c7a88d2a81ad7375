/*
 * Turns a preview plan into answers per sample. A level's gain at a time is the product of every
 * level covering it. The skips become sample ranges, merged where they touch or overlap, so that
 * the walks over them can treat them as sorted and disjoint, given skips in order.
 */
#include "preview_plan.h"

#include <algorithm>
#include <cmath>

namespace splicora::player {

double PreviewPlan::factorAt(double t) const {
    double f = 1.0;
    for (const Level& l : levels) {
        // Half-open: a t equal to a level's end lies outside it.
        if (!(t >= l.start && t < l.end)) continue;
        // x runs from 0 to 1 across the level, and an empty level gives 0; a FadeIn over 2..4 at t
        // = 3 gives x = 0.5 and a factor of 0.25.
        const double x = l.end > l.start ? (t - l.start) / (l.end - l.start) : 0.0;
        switch (l.shape) {
            case Shape::Flat:
                // -6 dB gives about 0.5.
                f *= std::pow(10.0, l.db / 20.0);
                break;
            case Shape::FadeIn:  // silent at the start, loud at the end
                f *= x * x;
                break;
            case Shape::FadeOut:
                f *= (1.0 - x) * (1.0 - x);
                break;
        }
    }
    return f;
}

SamplePlan::SamplePlan(const PreviewPlan& plan, int sampleRate) : m_plan(plan), m_rate(sampleRate) {
    for (const PreviewPlan::Skip& s : plan.skips) {
        const auto a = int64_t(std::llround(std::max(0.0, s.start) * sampleRate));
        const auto b = int64_t(std::llround(std::max(0.0, s.end) * sampleRate));
        // Skips that round to empty or reversed ranges are dropped.
        if (b <= a) continue;
        // A skip starting at or before the last one's end extends it: 100..200 then 200..300
        // become 100..300.
        if (!m_skips.empty() && a <= m_skips.back().second) {
            m_skips.back().second = std::max(m_skips.back().second, b);
        } else {
            m_skips.emplace_back(a, b);
        }
    }
}

int64_t SamplePlan::skipForward(int64_t s) const {
    for (const auto& [a, b] : m_skips)
        if (s >= a && s < b) s = b;
    return s;
}

int64_t SamplePlan::nextSkipStart(int64_t s, int64_t limit) const {
    for (const auto& [a, b] : m_skips)
        if (a > s) return std::min(a, limit);
    return limit;
}

int64_t SamplePlan::mediaAfter(int64_t from, int64_t played) const {
    int64_t at = skipForward(from);
    for (const auto& [a, b] : m_skips) {
        if (a < at) continue;
        // With skip [100, 200), from 50 and 80 played: 130 reaches 100, so 50 are used up before
        // the skip and the result is 200 + 30 = 230.
        if (at + played < a) break;
        played -= a - at;
        at = b;
    }
    return at + played;
}

double SamplePlan::factorAt(int64_t s) const {
    // With no sample rate the gain is 1.
    return m_rate > 0 ? m_plan.factorAt(double(s) / m_rate) : 1.0;
}

}  // namespace splicora::player
