#include "piece_plan.h"

#include <algorithm>
#include <cstdio>

namespace splicora::split {

int64_t historyFramesNeeded(int64_t j, const Grid& grid, const FactsOf& facts) {
    if (j <= 0) return 0;
    if (!grid.layer3) return 0;
    int64_t need = std::min<int64_t>(grid.overlapFrames, j);
    // Every frame from the oldest overlap frame on must find all of its main
    // data inside the piece; the frames just after j borrow from before j too.
    for (int64_t k = std::max<int64_t>(0, j - grid.overlapFrames); k < std::min(grid.frames, j + 3);
         ++k) {
        // Walk back from frame k, subtracting earlier frames' main data, until the reservoir
        // offset is covered: a begin of 300 over frames of 200 bytes goes 300, 100, -100, so p = k
        // - 2.
        int64_t back = facts(k).mainDataBegin, p = k;
        while (back > 0 && p > 0) {
            --p;
            back -= facts(p).mainDataLength;
        }
        need = std::max(need, j - p);
    }
    return std::min(need, j);
}

std::variant<std::vector<PiecePlan>, PlanError> planPieces(const Grid& grid,
                                                           std::span<const int64_t> cuts,
                                                           const FactsOf& facts) {
    const int64_t length = grid.length();
    for (size_t i = 0; i < cuts.size(); ++i) {
        // The end is checked before the order, so a cut past the end reports PastEnd even if it is
        // also out of order.
        if (cuts[i] >= length) return PlanError{PlanError::Kind::PastEnd, i};
        if (i > 0 && cuts[i] <= cuts[i - 1]) return PlanError{PlanError::Kind::OutOfOrder, i};
        // Only cut 0 can get here with a non-positive value, because a later one would already
        // have failed the order check.
        if (cuts[i] <= 0) return PlanError{PlanError::Kind::EmptyPiece, 0};
    }
    std::vector<int64_t> points{0};
    points.insert(points.end(), cuts.begin(), cuts.end());
    points.push_back(length);

    const int64_t spf = grid.samplesPerFrame;
    std::vector<PiecePlan> out;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        PiecePlan p;
        const int64_t s = points[i] + grid.gaplessStart;  // untrimmed [s, e)
        const int64_t e = points[i + 1] + grid.gaplessStart;
        if (!grid.layer3) {
            // Whole frames: each piece starts with the frame holding its
            // first sample and ends before the frame holding the next piece's.
            p.firstFrame = i == 0 ? 0 : s / spf;
            p.endFrame = i + 2 == points.size() ? grid.frames : e / spf;
            if (p.endFrame <= p.firstFrame) return PlanError{PlanError::Kind::EmptyPiece, i};
            p.firstSample = p.firstFrame * spf - grid.gaplessStart;
            // The count is cut to the gapless range the player plays.
            p.samples = std::min(p.endFrame * spf, grid.gaplessEnd) -
                        std::max(p.firstFrame * spf, grid.gaplessStart);
            out.push_back(p);
            continue;
        }
        p.firstFrame = s / spf;
        // A ceiling: e = 2305 with spf 1152 gives 2304 / 1152 + 1 = 3.
        p.endFrame = (e - 1) / spf + 1;
        p.firstSample = points[i];
        p.samples = points[i + 1] - points[i];
        const int64_t wanted = historyFramesNeeded(p.firstFrame, grid, facts);
        // The delay field holds 12 bits: keep only as many history frames as
        // it can skip.
        int64_t h = wanted;
        while (h > 0 && s - (p.firstFrame - h) * spf - kDecoderDelay > kMaxTagField) --h;
        p.historyFrames = h;
        p.historyShort = h < wanted;
        // The delay is the samples from the first copied frame to s, less the decoder delay: s =
        // 5000, firstFrame 4 and one history frame give 5000 - 3456 - 529 = 1015.
        int64_t delay = s - p.copiedFrom() * spf - kDecoderDelay;
        if (delay < 0) {
            p.startLost = -delay;
            delay = 0;
        }
        p.encoderDelay = static_cast<int>(delay);
        // The padding is the samples after e in the last frame, plus the decoder delay.
        p.encoderPadding = static_cast<int>(p.endFrame * spf - e + kDecoderDelay);
        out.push_back(p);
    }
    return out;
}

std::string secondsText(int64_t samples, int sampleRate) {
    // Rounded to the nearest millisecond: 44100 samples at 44100 Hz give 1000 ms, shown as "1".
    const int64_t ms = sampleRate > 0 ? (samples * 1000 + sampleRate / 2) / sampleRate : 0;
    std::string s = std::to_string(ms / 1000);
    if (const int64_t frac = ms % 1000) {
        char buf[8];
        std::snprintf(buf, sizeof buf, ".%03d", static_cast<int>(frac));
        std::string f(buf);
        while (f.back() == '0') f.pop_back();
        s += f;
    }
    return s;
}

std::string planErrorText(const PlanError& e, std::span<const int64_t> cuts, int sampleRate,
                          int64_t length) {
    const auto at = [&](size_t i) { return secondsText(cuts[i], sampleRate) + " s"; };
    switch (e.kind) {
        case PlanError::Kind::PastEnd:
            return "split point " + at(e.index) + " is not before the end of the file (" +
                   secondsText(length, sampleRate) + " s)";
        case PlanError::Kind::OutOfOrder:
            return "split point " + at(e.index) + " does not come after " + at(e.index - 1);
        case PlanError::Kind::EmptyPiece:
            return "piece " + std::to_string(e.index + 1) + " would hold no audio frame";
    }
    // Reached only for a kind outside the three enum values.
    return {};
}

std::vector<int64_t> everyPoints(int64_t step, int64_t length) {
    std::vector<int64_t> out;
    if (step <= 0) return out;
    // A step of 10 over a length of 25 gives 10 and 20; the length itself is never a point.
    for (int64_t t = step; t < length; t += step) out.push_back(t);
    return out;
}

}  // namespace splicora::split
