// Where each piece of a split begins and ends, as pure functions over the
// source's frame grid: which frames it copies, how many earlier frames go in
// front of it so that a decoder has the bit reservoir and the filter bank's
// overlap ready at its first sample, and the encoder delay and padding that
// make a gapless player play exactly the piece's samples.
//
// Samples are counted on two timelines: the gapless one a player shows (0 is
// the first sample it plays) and the untrimmed decoder output of the audio
// frames (frame k holds samples [k·spf, (k+1)·spf)); the first is the second
// less the source's gapless start.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "header_frame.h"

namespace splicora::split {

// The largest value of the encoder tag's 12-bit delay and padding fields.
using stream::kMaxTagField;

// Samples a decoder puts out before the first encoded one (the synthesis
// filter bank's delay), which gapless players skip on top of the encoder delay.
inline constexpr int kDecoderDelay = 529;

struct Grid {
    int64_t frames = 0;  // audio frames
    int samplesPerFrame = 1152;
    int64_t gaplessStart = 0;  // untrimmed sample a player starts at
    int64_t gaplessEnd = 0;    // untrimmed sample a player stops before
    bool layer3 = true;        // Layers I and II: plain runs of frames
    int overlapFrames =
        1;  // frames before a Layer III frame its granules overlap: 1, MPEG-2/2.5: 2
    int64_t length() const { return gaplessEnd - gaplessStart; }
};

// What the bit reservoir needs of the frames before a piece: the Layer III
// main_data_begin of a frame (bytes back into earlier frames' main data) and
// the main data bytes a frame holds.
struct ReservoirFacts {
    int mainDataBegin = 0;
    int mainDataLength = 0;
};
using FactsOf = std::function<ReservoirFacts(int64_t frame)>;

// The earlier frames a decoder needs in front of frame j for its first
// output to be exact: the overlap frames, and every frame whose main data a
// frame from the oldest of those to j + 2 reaches back into.
int64_t historyFramesNeeded(int64_t j, const Grid& grid, const FactsOf& facts);

struct PiecePlan {
    int64_t firstFrame = 0;     // 0-based audio frame holding the piece's first sample
    int64_t endFrame = 0;       // one past the frame holding its last sample
    int64_t historyFrames = 0;  // earlier frames copied in front
    int64_t firstSample = 0;    // on the gapless timeline
    int64_t samples = 0;
    int encoderDelay = 0;  // Layer III: for the piece's encoder tag
    int encoderPadding = 0;
    // Fewer history frames than the reservoir needs, because the delay field
    // could not skip more: the piece's first samples may differ a little.
    bool historyShort = false;
    // Samples at the source's start that a tagged piece cannot play (a
    // source without an encoder tag starts before the decoder's own delay).
    int64_t startLost = 0;
    int64_t copiedFrom() const { return firstFrame - historyFrames; }
};

struct PlanError {
    enum class Kind { PastEnd, OutOfOrder, EmptyPiece } kind;
    size_t index = 0;  // the split point (PastEnd, OutOfOrder) or the piece (EmptyPiece), 0-based
};

// The pieces between the split points (gapless samples, ascending, each
// inside the file), or why there are none.
std::variant<std::vector<PiecePlan>, PlanError> planPieces(const Grid& grid,
                                                           std::span<const int64_t> cuts,
                                                           const FactsOf& facts);

// The message a plan error gives, with the split points shown as times.
std::string planErrorText(const PlanError& e, std::span<const int64_t> cuts, int sampleRate,
                          int64_t length);

// Split points every step samples inside length (none at 0 or at the end).
std::vector<int64_t> everyPoints(int64_t step, int64_t length);

// Seconds as the shortest text with millisecond precision: "83.5", "2".
std::string secondsText(int64_t samples, int sampleRate);

}  // namespace splicora::split
