// How one seam's run is encoded: the encoder's settings tried in order
// until the run's new frames fit the slots they take.
#include <algorithm>

#include "heal_engine.h"

namespace splicora::gapless {

namespace {

class NoLog : public cutsplice::LogSink {
  public:
    void mesOut(const std::string&) override {}
};

// How a run's Layer III frames are encoded, in the order tried until their
// main data fits the slots. With the reservoir (the encoder spends the bits
// a transient needs): frames of varying bitrate from lame's best quality
// down (for slots of constant bitrate, in short runs only); then the slots' average bitrate;
// each after a long lead-in (the encoder's reservoir settled as a
// whole-file encode's is); the average again after a short one (an emptier
// reservoir at the run's start leaves more room), and a step below it.
// Then without the reservoir: a step above the average, at it, and at the
// smallest slot's.
// Runs of at most this many frames (7 s at 44.1 kHz) are tried with
// frames of varying bitrate even in slots of constant bitrate.
constexpr int64_t kShortRun = 256;

struct Attempt {
    bool reservoir;
    int step;  // bitrate steps from the slots' average
    bool smallest = false;  // the smallest slot's bitrate
    int vbrQuality = -1;    // frames of varying bitrate at this lame quality
    int64_t leadIn = kReservoirLeadIn;
};
constexpr Attempt kAttempts[] = {
    {true, 0, false, 0},
    {true, 0, false, 1},
    {true, 0, false, 2},
    {true, 0, false, 3},
    {true, 0, false, 4},
    {true, 0},
    {true, 0, false, -1, kLeadIn},
    {true, -1},
    {false, 1, false, -1, kLeadIn},
    {false, 0, false, -1, kLeadIn},
    {false, 0, true, -1, kLeadIn}};

// The encoder's bitrate for a run: the largest whose frames are no larger
// than the run's slots on average, moved as the attempt says.
int runBitrate(FrameSource& frames, int64_t from, int64_t to, const Attempt& attempt) {
    int64_t bytes = 0, count = 0;
    int least = 0;
    FrameHeader h;
    for (int64_t k = std::max<int64_t>(0, from); k <= std::min(to, frames.audioFrames() - 1); ++k) {
        if (!frames.readHeader(k, h)) continue;
        bytes += h.size();
        ++count;
        if (least == 0 || h.size() < frames.format().sizeWith(least, false)) least = h.bitrateIndex;
    }
    if (count == 0) return 0;
    const FrameHeader& f = frames.format();
    int best = 1;
    for (int i = 1; i <= 14; ++i)
        if (f.sizeWith(i, false) <= bytes / count) best = i;
    best = std::clamp(best + attempt.step, 1, 14);
    if (attempt.smallest && least > 0) best = std::min(best, least);
    analysis::HeaderBytes b = f.bytes;
    setBitrateAndPadding(b.data(), best, false);
    const auto parsed = parseHeader(b.data());
    return parsed ? parsed->bitrateKbps : 0;
}

}  // namespace

std::optional<HealError> encodeRun(PlannedFrames& frames, const TargetAudio& target,
                                   const EditPlan& plan, const HealRun& run, const RunKind& kind,
                                   const std::string& folder, std::unique_ptr<Splicer>& chosen) {
    const FrameHeader& format = frames.format();
    const int spf = format.samplesPerFrame();
    const SeamRules seam = seamRules(format);
    const EncodeSpan span = encodeSpan(run.first, run.last, plan.frames, seam, spf);
    NoLog noLog;
    std::string error;
    for (const Attempt& attempt : kAttempts) {
        // Frames of varying bitrate are tried in slots of constant bitrate
        // only for short runs: each attempt encodes the run (a replaced
        // range whole) again.
        if ((!kind.layer3 && attempt.reservoir) ||
            (attempt.vbrQuality >= 0 && !kind.variable && run.last - run.first >= kShortRun))
            continue;
        auto spill = ScratchFile::create(folder, &error);
        if (!spill) return HealError{HealError::Kind::Write, error};
        auto s = std::make_unique<Splicer>(frames, noLog, std::move(spill));
        if (kind.layer3) {
            s->setEncoderBitrate(runBitrate(frames, run.first - seam.move, run.last + seam.move, attempt));
            s->setReservoir(attempt.reservoir, attempt.leadIn);
            s->setVbrQuality(attempt.vbrQuality);
            s->setGrowSlots(kind.growSlots);
        }
        if (!s->encode(target, span.lead, span.end, &error))
            return HealError{HealError::Kind::Encode, error};
        const bool fits = kind.layer3 ? s->chooseAndRepack(run.first, run.last, seam, &error)
                                      : s->chooseLayer2(run.first, run.last, &error);
        // With the reservoir, only when the slots keep their bitrates.
        if (fits && !(attempt.reservoir && s->m_fallback == Fallback::Bitrate)) {
            chosen = std::move(s);
            return std::nullopt;
        }
    }
    return HealError{HealError::Kind::Encode, error};
}

}  // namespace splicora::gapless
