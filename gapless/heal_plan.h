// The plan of an edit made of whole frames (a deletion, a join): which
// frames of which input the output copies, where the seams between them lie
// on the output's untrimmed timeline and across which samples they blend, and
// which runs of output frames the seam healer re-encodes. Pure functions over
// frame counts and sample numbers.
//
// Timelines: an input's or the output's audio frame k decodes to untrimmed
// samples [k·spf, (k+1)·spf); a gapless player plays [playStart, playEnd).
#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

namespace splicora::gapless {

// One input's frame grid, as the plan sees it.
struct InputGrid {
    int64_t frames = 0;  // audio frames
    int samplesPerFrame = 1152;
    int64_t playStart = 0;  // untrimmed samples a gapless player plays
    int64_t playEnd = 0;
};

// A stretch of the output: frames [outFirst, outEnd) copied from input's
// frames from inFirst on; output untrimmed sample t there holds the input's
// untrimmed sample t + shift(spf). A re-encoded part holds another input's
// audio instead (audioInput, its sample t + audioShift) and takes only the
// sizes of its frames' slots from input, the frames from inLast on all
// taking inLast's.
struct Part {
    int input = 0;
    int64_t outFirst = 0, outEnd = 0;
    int64_t inFirst = 0;
    bool reencoded = false;
    int audioInput = 0;
    int64_t audioShift = 0;
    int64_t inLast = 0;
    int64_t shift(int spf) const { return (inFirst - outFirst) * spf; }
};

// Where part `after` - 1 meets part `after`: before fadeBegin the output
// holds the earlier part's audio, from fadeEnd on the later part's, and in
// between a linear blend of both. sample is the later part's first sample.
struct Seam {
    size_t after = 1;
    int64_t sample = 0;
    int64_t fadeBegin = 0, fadeEnd = 0;
    int64_t overlap = 0;  // samples of both inputs' played audio at once (a join)
};

// A deleted run of source frames, both included (audio frames from 0), and
// the samples of the source's gapless timeline that go with it; for a
// replaced run, the output's samples put in their place from firstSample on.
struct RemovedSpan {
    int64_t first = 0, last = 0;
    int64_t firstSample = 0, samples = 0;
    int64_t inserted = 0;
};

struct EditPlan {
    std::vector<Part> parts;
    std::vector<Seam> seams;  // in order, one between each two parts
    // The output begins inside its input (a deletion at the start): its
    // first frames borrow bytes and history that are not there.
    bool healStart = false;
    int64_t frames = 0;  // the output's audio frames
    int64_t playStart = 0, playEnd = 0;
    std::vector<RemovedSpan> removed;  // a deletion's spans, or the replaced one
};

enum class PlanFault {
    Outside,     // a range outside the input's frames, or END before START
    Everything,  // nothing (or nothing a player plays) would be left
    TooShort,    // an input of a join is too short to join
};

struct FrameSpan {
    int64_t first = 0, last = 0;  // audio frames from 0, both included
};

// The source without the spans (merged where they overlap or touch), on its
// own frame grid; fade is the crossfade's length in samples.
std::variant<EditPlan, PlanFault> planDelete(const InputGrid& source,
                                             std::vector<FrameSpan> spans, int64_t fade);

// The inputs back to back, each keeping its own frames' phase: input i + 1
// starts at the latest frame boundary that does not put its first played
// sample after input i's last one, so the two may overlap by up to a frame
// less one sample; the overlap (at least fade samples) is crossfaded.
std::variant<EditPlan, PlanFault> planJoin(std::span<const InputGrid> inputs, int64_t fade);

// The source with frames [first, last] replaced by the edit's played audio
// (editLength samples), re-encoded on the source's frame grid: as many
// frames as the edit fills, the last one completed with the source audio
// before the tail, into which the edit fades. The source's delay and padding
// stay; the output plays (frames - (last - first + 1)) x spf samples more.
// The replaced span is the plan's one removed span.
std::variant<EditPlan, PlanFault> planReplace(const InputGrid& source, int64_t first,
                                              int64_t last, const InputGrid& edit, int64_t fade);

// The re-encoding's needs, per layer: frames added outside the changed
// samples (guard), how far the healer may move a run's ends outward (move),
// and the frames of encoder lead around a run.
struct HealRules {
    bool layer3 = true;
    int64_t guard = 1;
    int64_t move = 4;
    int64_t leadIn = 4, leadOut = 6;
};

// A run of output frames [first, last] re-encoded for the seams
// [firstSeam, endSeam) (and the output's start when atStart).
struct HealRun {
    int64_t first = 0, last = 0;
    size_t firstSeam = 0, endSeam = 0;
    bool atStart = false;
};

// The runs the plan's seams need, seams too close together sharing one.
std::vector<HealRun> healRuns(const EditPlan& plan, int spf, const HealRules& rules);

}  // namespace splicora::gapless
