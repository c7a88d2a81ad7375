/*
 * Turns a deletion, a join or a replacement into an EditPlan: the output's frames as parts, each a
 * run of one input's frames placed at an output frame, with a seam and its crossfade between
 * neighbouring parts on the output's untrimmed sample timeline, plus the played span and the
 * removed spans. healRuns then picks the frames around each seam to re-encode, merging runs that
 * lie close together. The planners only do arithmetic on InputGrid values.
 */
#include "heal_plan.h"

#include <algorithm>

namespace splicora::gapless {

namespace {

// Frames of copied bytes kept between two re-encoded runs: the bytes a run's
// first frame may take from the frames before it are never another run's.
constexpr int64_t kRunGap = 16;

// Rounds toward minus infinity for b > 0: floorDiv(-1, 1152) is -1 where -1 / 1152 is 0, so sample
// -1 lies in frame -1.
int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Keeps each seam's blend inside its two parts and after the seam before it.
void clampFades(EditPlan& plan, int spf) {
    // floor is the previous seam's fadeEnd, so blends never overlap; with spf 1152 and the part
    // before starting at frame 10, a fade asked from 11400 begins at 11520 instead.
    int64_t floor = 0;
    for (Seam& s : plan.seams) {
        const Part& before = plan.parts[s.after - 1];
        const Part& after = plan.parts[s.after];
        s.fadeBegin = std::max(s.fadeBegin, std::max(floor, before.outFirst * spf));
        s.fadeEnd = std::clamp(s.fadeEnd, s.fadeBegin, std::max(s.fadeBegin, after.outEnd * spf));
        floor = s.fadeEnd;
    }
}

}  // namespace

std::variant<EditPlan, PlanFault> planDelete(const InputGrid& g, std::vector<FrameSpan> spans,
                                             int64_t fade) {
    const int64_t n = g.frames;
    const int spf = g.samplesPerFrame;
    for (const FrameSpan& s : spans)
        if (s.first < 0 || s.last < s.first || s.last >= n) return PlanFault::Outside;
    if (spans.empty()) return PlanFault::Outside;
    std::sort(spans.begin(), spans.end(),
              [](const FrameSpan& a, const FrameSpan& b) { return a.first < b.first; });
    std::vector<FrameSpan> merged;
    for (const FrameSpan& s : spans) {
        // Sorted spans merge when they overlap or touch: {2,4} and {5,7} give {2,7}.
        if (!merged.empty() && s.first <= merged.back().last + 1) {
            merged.back().last = std::max(merged.back().last, s.last);
        } else {
            merged.push_back(s);
        }
    }
    if (merged.size() == 1 && merged[0].first == 0 && merged[0].last == n - 1)
        return PlanFault::Everything;

    EditPlan plan;
    int64_t kept = 0;  // source frames up to here are placed
    int64_t out = 0;   // output frames so far
    // Places source frames kept to end - 1 as the next part of input 0; an empty range, as before
    // a span at frame 0, adds nothing.
    const auto keep = [&](int64_t end) {
        if (end <= kept) return;
        plan.parts.push_back({0, out, out + (end - kept), kept});
        out += end - kept;
    };
    for (const FrameSpan& s : merged) {
        keep(s.first);
        // Example: spf 1152, playStart 1000, frames 10 to 12 removed: firstSample 11520 - 1000 =
        // 10520 on the gapless timeline, samples 3 * 1152 = 3456.
        RemovedSpan r{s.first, s.last, std::max<int64_t>(0, s.first * spf - g.playStart),
                      (s.last - s.first + 1) * spf};
        // A span at frame 0 has no part before it and one at the end none after it, so neither
        // makes a seam; a tail span counts only the samples the source played.
        if (s.first == 0) {
            plan.healStart = true;
        } else if (s.last == n - 1) {
            // Nothing follows: the output plays its last frame out.
            r.samples = std::max<int64_t>(0, g.playEnd - s.first * spf);
        } else {
            const int64_t at = out * spf;
            // The seam's part is the one keep adds next; the fade is centred on the join: at 11520
            // with fade 240, 11400 to 11640.
            plan.seams.push_back({plan.parts.size(), at, at - fade / 2, at - fade / 2 + fade, 0});
        }
        plan.removed.push_back(r);
        kept = s.last + 1;
    }
    keep(n);
    plan.frames = out;
    plan.playStart = g.playStart;
    const Part& last = plan.parts.back();
    // If the last part reaches the source's last frame, the output ends where the source played
    // out, moved by that part's shift; otherwise every kept frame plays whole.
    plan.playEnd = last.inFirst + (last.outEnd - last.outFirst) == n
                       ? g.playEnd - last.shift(spf)
                       : out * spf;
    if (plan.playEnd <= plan.playStart) return PlanFault::Everything;
    clampFades(plan, spf);
    return plan;
}

std::variant<EditPlan, PlanFault> planJoin(std::span<const InputGrid> inputs, int64_t fade) {
    EditPlan plan;
    if (inputs.empty()) return PlanFault::TooShort;
    const int spf = inputs[0].samplesPerFrame;
    for (const InputGrid& g : inputs)
        if (g.frames < 1 || g.playEnd <= g.playStart) return PlanFault::TooShort;
    plan.parts.push_back({0, 0, inputs[0].frames, 0});
    int64_t end = std::min(inputs[0].playEnd, inputs[0].frames * spf);  // of the output so far
    for (size_t i = 1; i < inputs.size(); ++i) {
        const InputGrid& g = inputs[i];
        const int64_t first = g.playStart / spf, phase = g.playStart % spf;
        // The latest output frame that puts the input's first played sample at or before end, so
        // the inputs overlap by less than a frame. Example: spf 1152, end 115000, playStart 1600:
        // first 1, phase 448, at 99, start 114496, overlap 504; the earlier part now ends at frame
        // 99, and a 240-sample fade widens to the 504 overlapped samples.
        const int64_t at = floorDiv(end - phase, spf);
        Part& before = plan.parts.back();
        if (at <= before.outFirst || g.frames - first < 1) return PlanFault::TooShort;
        before.outEnd = at;
        const Part after{int(i), at, at + (g.frames - first), first};
        const int64_t start = at * spf + phase;  // the input's first played sample
        const int64_t overlap = end - start;
        const int64_t width = std::max(fade, overlap);
        const int64_t fadeBegin = start - (width - overlap) / 2;
        plan.seams.push_back({plan.parts.size(), at * spf, fadeBegin, fadeBegin + width, overlap});
        plan.parts.push_back(after);
        end = std::min(g.playEnd - after.shift(spf), after.outEnd * spf);
    }
    plan.frames = plan.parts.back().outEnd;
    plan.playStart = inputs[0].playStart;
    plan.playEnd = end;
    clampFades(plan, spf);
    return plan;
}

std::variant<EditPlan, PlanFault> planReplace(const InputGrid& g, int64_t first, int64_t last,
                                              const InputGrid& edit, int64_t fade) {
    const int spf = g.samplesPerFrame;
    const int64_t n = g.frames, length = edit.playEnd - edit.playStart;
    if (first < 0 || last < first || last >= n) return PlanFault::Outside;
    if (length <= 0) return PlanFault::Everything;
    const int64_t frames = (length + spf - 1) / spf;
    EditPlan plan;
    if (first > 0) plan.parts.push_back({0, 0, first, 0});
    Part edited{0, first, first + frames, first};
    edited.reencoded = true;
    edited.audioInput = 1;
    // Output sample first * spf is the edit's first played sample; output frames past last read
    // the source's frame last (inLast).
    edited.audioShift = edit.playStart - first * spf;
    edited.inLast = last;
    const int64_t start = first * spf, end = start + length;
    if (first > 0) plan.seams.push_back({plan.parts.size(), start, start, start + fade, 0});
    plan.parts.push_back(edited);
    if (last + 1 < n) {
        plan.seams.push_back({plan.parts.size(), edited.outEnd * spf, end - fade, end, 0});
        plan.parts.push_back({0, edited.outEnd, edited.outEnd + (n - last - 1), last + 1});
    }
    plan.frames = plan.parts.back().outEnd;
    plan.playStart = g.playStart;
    plan.playEnd = last + 1 < n ? g.playEnd - plan.parts.back().shift(spf) : end;
    // On the gapless timeline: the source's samples up to the tail, or to
    // its end, and the output's in their place.
    const int64_t from = std::max<int64_t>(0, start - g.playStart);
    const int64_t sourceEnd = last + 1 < n ? (last + 1) * spf : g.playEnd;
    const int64_t outEnd = last + 1 < n ? edited.outEnd * spf : end;
    // Example: first 10, last 12, spf 1152, playStart 1000, a 5000-sample edit: from 10520,
    // samples 14976 - 1000 - 10520 = 3456, inserted 17280 - 1000 - 10520 = 5760, so what follows
    // moves 2304 later.
    plan.removed.push_back({first, last, from, std::max<int64_t>(0, sourceEnd - g.playStart - from),
                            std::max<int64_t>(0, outEnd - g.playStart - from)});
    clampFades(plan, spf);
    return plan;
}

std::vector<HealRun> healRuns(const EditPlan& plan, int spf, const HealRules& rules) {
    std::vector<HealRun> runs;
    const int64_t lastFrame = plan.frames - 1;
    const auto add = [&](int64_t first, int64_t last, size_t seam, bool atStart) {
        first = std::clamp<int64_t>(first, 0, lastFrame);
        last = std::clamp<int64_t>(last, first, lastFrame);
        const size_t end = atStart ? seam : seam + 1;
        // A run joins the one before when the gap between them, allowing rules.move on each side,
        // is at most kRunGap frames; endSeam, exclusive, then grows.
        if (!runs.empty() && first - rules.move <= runs.back().last + rules.move + kRunGap) {
            runs.back().last = std::max(runs.back().last, last);
            runs.back().endSeam = end;
        } else {
            runs.push_back({first, last, seam, end, atStart});
        }
    };
    if (plan.healStart && rules.layer3) add(0, rules.guard, 0, true);
    // The whole source replaced: one re-encoded part and no seam, re-encoded
    // whole all the same.
    if (plan.seams.empty() && plan.parts.size() == 1 && plan.parts[0].reencoded)
        add(0, lastFrame, 0, true);
    for (size_t i = 0; i < plan.seams.size(); ++i) {
        const Seam& s = plan.seams[i];
        int64_t lo = std::min(s.fadeBegin, s.sample), hi = std::max(s.fadeEnd, s.sample);
        // A re-encoded part is re-encoded whole, with the seams on both sides.
        if (plan.parts[s.after - 1].reencoded) lo = std::min(lo, plan.parts[s.after - 1].outFirst * spf);
        if (plan.parts[s.after].reencoded) hi = std::max(hi, plan.parts[s.after].outEnd * spf);
        // Layer III: the frame before the seam overlaps into the one after
        // it, so both sides' frames are re-encoded; Layer II frames stand
        // alone: one on each side.
        if (rules.layer3) {
            // Example: spf 1152, seam at 11520, fade 11400 to 11640: Layer III takes frames 9 -
            // guard to 10 + guard, floorDiv(lo - 1) reaching the frame before a seam on a frame
            // boundary; Layer II takes 8 to 11, or 9 and 10 with no fade.
            add(floorDiv(lo - 1, spf) - rules.guard, floorDiv(hi - 1, spf) + rules.guard, i, false);
        } else {
            add(floorDiv(lo, spf) - 1, floorDiv(hi - 1, spf) + 1, i, false);
        }
    }
    return runs;
}

}  // namespace splicora::gapless
