// The healer's working parts: the inputs as read, the output's frames as a
// run of the inputs' frames, the audio the output should hold, and the
// writing of the output. Internal to the gapless module.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "heal.h"
#include "heal_plan.h"
#include "source_stream.h"
#include "splicer.h"
#include "stream.h"

namespace splicora::gapless {

// An input's frames after count frames of another input from first on,
// for decoding only: a cut copied out of its source, whose first frames
// borrow bytes (and overlapping samples) from the source's frames before it.
class ContinuedFrames : public FrameSource {
  public:
    ContinuedFrames(FrameSource& before, int64_t first, int64_t count, FrameSource& frames)
        : m_before(before), m_first(first), m_count(count), m_frames(frames) {}
    int64_t audioFrames() const override { return m_count + m_frames.audioFrames(); }
    const FrameHeader& format() const override { return m_frames.format(); }
    bool readHeader(int64_t k, FrameHeader& header) override;
    bool readFrame(int64_t k, std::vector<uint8_t>& bytes, FrameHeader& header) override;
    // Not for decoding: the frames are never repacked.
    bool readBytesBefore(int64_t, int, std::vector<uint8_t>&) override { return false; }
    bool positionsBefore(int64_t, int, std::vector<int64_t>&) override { return false; }
    std::string readError() const override { return m_error; }

  private:
    FrameSource& m_before;
    int64_t m_first, m_count;
    FrameSource& m_frames;
    std::string m_error;
};

// One input: its reader, its stream model and its frames.
struct HealInput {
    std::string path;
    std::unique_ptr<analysis::ByteReader> reader;
    std::optional<stream::Stream> model;
    std::optional<SourceStream> frames;
    // An edit given as samples (an edited WAV) instead of frames: its audio
    // from its first sample on, and no model or frames.
    TargetAudio audio;
    // What its frames are decoded from when not its own frames alone, and
    // where its own frames' samples begin there.
    std::unique_ptr<FrameSource> decoded;
    int64_t decodedShift = 0;
    FrameSource& decodedFrames() { return decoded ? *decoded : *frames; }

    // 1-based position of audio frame k; one past the last frame for k = frames.
    int64_t position(int64_t k) const {
        return k < frames->audioFrames() ? frames->position(k)
                                         : int64_t(model->framesEnd()) + 1;
    }
    InputGrid grid() const;
};

// The output's frames as the plan's parts make them of the inputs' frames.
// The bytes a frame borrows are those before it in its own input.
class PlannedFrames : public FrameSource {
  public:
    PlannedFrames(std::vector<HealInput>& inputs, const EditPlan& plan)
        : m_inputs(inputs), m_plan(plan) {}
    int64_t audioFrames() const override { return m_plan.frames; }
    const FrameHeader& format() const override { return m_inputs[0].frames->format(); }
    bool readHeader(int64_t k, FrameHeader& header) override;
    bool readFrame(int64_t k, std::vector<uint8_t>& bytes, FrameHeader& header) override;
    bool readBytesBefore(int64_t k, int count, std::vector<uint8_t>& out) override;
    bool positionsBefore(int64_t k, int count, std::vector<int64_t>& out) override;
    std::string readError() const override { return m_error; }

    // The part holding output frame k, and that frame's frame in its input.
    const Part& partOf(int64_t k) const;
    int64_t inputFrame(int64_t k) const {
        const Part& p = partOf(k);
        const int64_t f = k + p.inFirst - p.outFirst;
        return p.reencoded ? std::min(f, p.inLast) : f;
    }

  private:
    SourceStream& source(int64_t k) { return *m_inputs[size_t(partOf(k).input)].frames; }
    bool noted(bool ok, int64_t k);
    std::vector<HealInput>& m_inputs;
    const EditPlan& m_plan;
    std::string m_error;
};

// The audio the output should hold, on its untrimmed timeline: each part's
// input decoded, blended across the seams, silence before sample 0.
TargetAudio plannedAudio(std::vector<HealInput>& inputs, const EditPlan& plan);

// A seam run re-encoded and repacked, ready to be written.
struct HealedRun {
    HealRun run;
    std::unique_ptr<Splicer> splicer;
};

// What a seam's run is encoded for: Layer III (else Layer II), an input of
// varying bitrate among the output's, new frames allowed larger slots.
struct RunKind {
    bool layer3;
    bool variable;
    bool growSlots;
};

// Encodes run from target's audio, trying the encoder's settings in order
// until its new frames fit the slots (heal_run.cpp); the scratch files go
// to folder. chosen holds the splicer that fits.
std::optional<HealError> encodeRun(PlannedFrames& frames, const TargetAudio& target,
                                   const EditPlan& plan, const HealRun& run, const RunKind& kind,
                                   const std::string& folder, std::unique_ptr<Splicer>& chosen);

// The ID3v2 tag with its chapters moved as the removed spans move the audio
// (at rate samples a second); the tag as it is when it has no chapters or
// cannot be read.
std::vector<uint8_t> chaptersAfterDelete(std::span<const uint8_t> tag,
                                         const std::vector<RemovedSpan>& removed, int rate);

// Writes the output: the first input's ID3v2 tag, the header frame (Layer
// III), the frames copied and re-encoded, the tags after the first input's
// audio. Fills the seams' byte positions in report.
std::optional<HealError> writeHealed(analysis::ByteWriter& out, std::vector<HealInput>& inputs,
                                     const EditPlan& plan, PlannedFrames& frames,
                                     std::vector<HealedRun>& runs, const HealOptions& options,
                                     HealReport& report);

}  // namespace splicora::gapless
