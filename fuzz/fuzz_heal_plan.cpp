// Fuzz target: the seam healer's plans (deletion, join, replacement) and the
// runs they re-encode, over arbitrary frame grids, ranges and fades. Every
// plan must cover the output's frames with its parts, in order, each taking
// frames its input has; every seam's blend must lie in order; every run must
// lie in the output and after the one before, and cover every seam and every
// re-encoded part.
#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "heal_plan.h"

using namespace splicora::gapless;

namespace {

// Turns the fuzz input into bounded numbers, two bytes at a time.
class Bytes {
  public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    int64_t next(int64_t limit) {  // 0 .. limit - 1, from two bytes
        if (limit <= 0) return 0;
        uint32_t v = 0;
        // Reads big-endian and takes 0 for each byte past the end, so a short input still yields
        // values and every loop ends; bytes 0x01 0x02 with limit 100 give 258 % 100 = 58.
        for (int i = 0; i < 2; ++i) v = v << 8 | (m_at < m_size ? m_data[m_at++] : 0);
        return int64_t(v) % limit;
    }
    // The open-ended loops below stop on this.
    bool more() const { return m_at < m_size; }

  private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// A random input grid of 0..399 frames; in about half the draws the play window is moved in from
// both ends.
InputGrid gridOf(Bytes& b, int spf) {
    InputGrid g;
    g.samplesPerFrame = spf;
    g.frames = b.next(400);
    const bool tagged = b.next(2) == 1;
    // Tagged grids start play at 529..4624 and end it at 529 minus 0..4095 samples past the last
    // frame's end; untagged ones play all frames * spf samples, so 10 frames of 1152 end at 11520.
    g.playStart = tagged ? b.next(4096) + 529 : 0;
    g.playEnd = g.frames * spf + (tagged ? 529 - b.next(4096) : 0);
    return g;
}

// Traps so the fuzzer records the failing input.
void check(bool ok) {
    if (!ok) __builtin_trap();
}

void checkPlan(const EditPlan& p, const std::vector<InputGrid>& inputs, int spf,
               const HealRules& rules) {
    // Parts tile the output: the first starts at 0, the last ends at p.frames, and each starts
    // where the one before ended.
    check(!p.parts.empty() && p.parts.front().outFirst == 0 && p.parts.back().outEnd == p.frames);
    for (size_t i = 0; i < p.parts.size(); ++i) {
        const Part& part = p.parts[i];
        check(part.outFirst < part.outEnd);
        if (i > 0) check(part.outFirst == p.parts[i - 1].outEnd);
        const InputGrid& in = inputs[size_t(part.input)];
        check(part.inFirst >= 0);
        // A re-encoded part names an inclusive span of its input; a copied part takes as many
        // input frames as it fills, starting at inFirst, all inside the input.
        check(part.reencoded ? part.inLast < in.frames && part.inFirst <= part.inLast
                             : part.inFirst + (part.outEnd - part.outFirst) <= in.frames);
    }
    // One seam between each pair of neighbouring parts.
    check(p.seams.size() + 1 == p.parts.size());
    int64_t floor = 0;
    for (size_t i = 0; i < p.seams.size(); ++i) {
        const Seam& s = p.seams[i];
        // Seam i comes before part i + 1, at that part's first output sample.
        check(s.after == i + 1 && s.sample == p.parts[i + 1].outFirst * spf);
        // Fades may touch but never run backward from one seam to the next.
        check(floor <= s.fadeBegin && s.fadeBegin <= s.fadeEnd);
        check(s.overlap >= 0 && s.overlap < spf);
        floor = s.fadeEnd;
    }
    const std::vector<HealRun> runs = healRuns(p, spf, rules);
    int64_t after = -1;
    for (const HealRun& r : runs) {
        // Runs rise strictly and never overlap: each starts after the previous one's last frame.
        check(r.first > after && r.first <= r.last && r.last < p.frames);
        after = r.last;
    }
    const auto covered = [&](int64_t k) {
        for (const HealRun& r : runs)
            if (r.first <= k && k <= r.last) return true;
        return false;
    };
    // A seam is covered through the frame holding its sample or the one before it; sample 11520 at
    // spf 1152 needs frame 10 or 9.
    for (const Seam& s : p.seams)
        check(covered(s.sample / spf) || covered(s.sample / spf - 1));
    // Every frame of a re-encoded part must lie inside some run.
    for (const Part& part : p.parts)
        if (part.reencoded)
            for (int64_t k = part.outFirst; k < part.outEnd; ++k) check(covered(k));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes b(data, size);
    const int spf = b.next(2) == 0 ? 1152 : 576;
    HealRules rules;
    // Layer III in three of four draws; only Layer III gets the larger guard and move, which are
    // doubled at 576 samples per frame.
    rules.layer3 = b.next(4) != 0;
    rules.guard = rules.layer3 ? (spf == 1152 ? 1 : 2) : 1;
    rules.move = rules.layer3 ? (spf == 1152 ? 4 : 8) : 0;
    const int64_t fade = b.next(3000);
    std::vector<InputGrid> inputs{gridOf(b, spf)};
    // Each branch overwrites this starting value, and a fault from any plan passes unchecked.
    std::variant<EditPlan, PlanFault> plan = PlanFault::Outside;
    switch (b.next(3)) {
        case 0: {
            std::vector<FrameSpan> spans;
            while (b.more() && spans.size() < 20) {
                // Starts run from -1 to frames and ends from 5 before to 44 after the start, so
                // empty, reversed and out-of-range spans reach planDelete.
                const int64_t first = b.next(inputs[0].frames + 2) - 1;
                spans.push_back({first, first + b.next(50) - 5});
            }
            plan = planDelete(inputs[0], spans, fade);
            break;
        }
        // Up to six grids are joined, fewer when the input runs out.
        case 1:
            while (b.more() && inputs.size() < 6) inputs.push_back(gridOf(b, spf));
            plan = planJoin(inputs, fade);
            break;
        default: {
            inputs.push_back(gridOf(b, spf));
            // Drawn like a deletion span, with an end from 5 before to 54 after the start; the
            // second grid is the replacement.
            const int64_t first = b.next(inputs[0].frames + 2) - 1;
            plan = planReplace(inputs[0], first, first + b.next(60) - 5, inputs[1], fade);
            break;
        }
    }
    // Only plans that were made are checked.
    if (const auto* p = std::get_if<EditPlan>(&plan)) checkPlan(*p, inputs, spf, rules);
    return 0;
}
