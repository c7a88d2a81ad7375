// The steps of the import, one object per run: the target audio encoded on
// the source's frame grid, the seams chosen and the main data repacked, the
// output written. Internal to the gapless module.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio_file.h"
#include "pcm_decoder.h"
#include "cutsplice.h"
#include "encoder.h"
#include "gapless.h"
#include "piece_copy.h"
#include "repack.h"
#include "scratch_file.h"
#include "source_stream.h"

namespace splicora::gapless {

inline constexpr int64_t kLeadIn = 4;   // encoder frames before the earliest possible seam
// With the bit reservoir: the encoder's reservoir and its share of the bits
// settle as a whole-file encode's have by the run's first frame.
inline constexpr int64_t kReservoirLeadIn = 16;
inline constexpr int64_t kLeadOut = 6;  // encoder frames after the latest possible seam

// Frames added to each side of the range, and how far a seam may move outward
// to find long blocks. 576-sample frames are half as long, so twice as many.
struct SeamRules {
    int64_t guard;
    int64_t move;
};
inline SeamRules seamRules(const FrameHeader& f) {
    if (f.layer == 2) return {1, 0};  // no reservoir, no overlapping transform
    return f.samplesPerFrame() == 1152 ? SeamRules{1, 4} : SeamRules{2, 8};
}

// The encoder frames a run from source frame k0 to k1 (both included) needs:
// untrimmed samples [lead, end) of the target, for a stream of frames frames.
struct EncodeSpan {
    int64_t lead = 0, end = 0;
};
inline EncodeSpan encodeSpan(int64_t k0, int64_t k1, int64_t frames, const SeamRules& rules,
                             int64_t spf) {
    return {(std::max<int64_t>(0, k0 - rules.move) - kLeadIn) * spf,
            std::min(frames, k1 + 1 + rules.move + kLeadOut) * spf};
}

// The audio the re-encode encodes: hands the untrimmed samples [from, to) of
// the target to sink, in order; false (error set) when it cannot.
using TargetAudio =
    std::function<bool(int64_t from, int64_t to, const PcmSink& sink, std::string* error)>;

// An encoder frame's header and side information.
struct EncodedFrame {
    FrameHeader header;
    SideInfo side;
};

// Bytes of the source laid over the head as it is copied.
using Patches = std::vector<cutsplice::Patch>;

class Splicer {
  public:
    // The encoder frames are held in spill, not in memory. A splicer made
    // for a file writes its output itself (write, reportSeams); one made for
    // other frames gives its new frames to the caller (writeNewFrames).
    // The import's (Layer III) encodes with the bit reservoir and keeps the
    // samples it fed, to encode them again without it when its frames do not
    // fit the slots.
    Splicer(SourceStream& source, cutsplice::LogSink& log, std::unique_ptr<ScratchFile> spill)
        : m_src(source), m_file(&source), m_log(log), m_spill(std::move(spill)),
          m_reservoir(source.format().layer == 3) {}
    Splicer(FrameSource& frames, cutsplice::LogSink& log, std::unique_ptr<ScratchFile> spill)
        : m_src(frames), m_log(log), m_spill(std::move(spill)) {}

    // Encodes the target audio up to untrimmed sample end: the source's
    // decode, the audio file's samples (all of them) from rangeBegin on, the
    // source's decode again. Encoder frame 0 stands for source frame base / spf.
    bool encode(AudioReader& audio, int64_t audioFrames, int64_t base, int64_t rangeBegin,
                int64_t end, std::string* error);
    // Encodes the target's untrimmed samples [base, end), base on the frame grid.
    bool encode(const TargetAudio& target, int64_t base, int64_t end, std::string* error);
    // The encoder's bitrate, in kb/s, when not the first frame's.
    void setEncoderBitrate(int kbps) { m_encoderKbps = kbps; }
    // Layer III: the encoder uses its bit reservoir; each frame's main data
    // is taken out of the reservoir into the spill whole, for the repacker.
    // leadIn: the encoder's frames before the earliest possible seam (at
    // least kLeadIn), for its reservoir to settle as a whole-file encode's.
    void setReservoir(bool on, int64_t leadIn = kReservoirLeadIn) {
        m_reservoir = on;
        m_leadIn = leadIn;
    }
    // Layer III: the encoder makes frames of varying bitrate at this lame
    // VBR quality (0 to 9) instead of a constant bitrate.
    void setVbrQuality(int quality) { m_vbrQuality = quality; }
    // Layer III: a new frame whose slot cannot hold its own main data takes
    // a larger one (for an output of varying bitrate, whose size is free).
    void setGrowSlots(bool on) { m_growSlots = on; }
    bool chooseAndRepack(int64_t k0, int64_t k1, const SeamRules& rules, std::string* error);
    bool chooseLayer2(int64_t k0, int64_t k1, std::string* error);
    bool write(analysis::ByteWriter& out, std::string* error);
    // The seams of out, the output write() wrote, as the write-back reports
    // them; report is left alone on a read error (false).
    bool reportSeams(analysis::ByteReader& out, std::vector<cutsplice::SeamResult>& report);
    // Writes the new frames (all newBytes() of them) to out.
    bool writeNewFrames(analysis::ByteWriter& out, std::string* reason);
    int64_t newBytes() const { return m_newBytes; }
    // New values of the last headBytes().size() main data bytes before m_first.
    const std::vector<uint8_t>& headBytes() const { return m_headBytes; }

    int64_t m_first = 0;  // first replaced source frame
    int64_t m_tail = 0;   // first kept source frame after them
    Fallback m_fallback = Fallback::None;
    bool m_audioReadFailed = false;  // encode() failed reading the audio file

  private:
    // Encodes the samples fed last time again without the reservoir.
    bool encodeAgainWithoutReservoir(std::string* error);
    bool encodeFrom(const TargetAudio& target, int64_t base, int64_t end, std::string* error);
    bool repackAny(int64_t k0, int64_t k1, const SeamRules& rules, bool raise);
    // Moves the whole frames of m_pending into the spill.
    bool takeFrames(std::string* error);
    // Replaces a reservoir frame's payload by its own main data, whole.
    bool takeMainData(const FrameHeader& h, std::vector<uint8_t>& frame);
    // Encoder frame j's bytes, read back from the spill.
    bool encodedBytes(int64_t j, std::vector<uint8_t>& bytes);
    // The re-encoded frame that stands for source frame k, or nothing.
    std::optional<EncodedFrame> encodedFrame(int64_t k);
    bool seamIsLong(int64_t k);
    // The sizes of the new frames for source frames m_first..T-1.
    bool sizesUpTo(int64_t T);
    // Makes k the first replaced frame, forgetting the sizes taken for another.
    void startAt(int64_t k);
    bool repackAt(int64_t T, int headFree, bool raise);
    // False on a read failure, with the reader's reason when it gave one.
    bool updateInfoFrame(Patches& patches, int64_t headEnd, int64_t tailPos, int64_t musicEnd,
                         std::string* reason);

    FrameSource& m_src;
    SourceStream* m_file = nullptr;  // the file whose output write() writes
    cutsplice::LogSink& m_log;
    int m_encoderKbps = 0;
    std::unique_ptr<ScratchFile> m_spill;  // the encoder frames, back to back
    bool m_reservoir = false;
    int64_t m_leadIn = kReservoirLeadIn;
    // The samples fed to a file's reservoir encode, for encodeAgainWithoutReservoir.
    std::unique_ptr<ScratchFile> m_fed;
    int64_t m_base = 0, m_end = 0;       // what they are of the target
    int m_vbrQuality = -1;
    bool m_growSlots = false;
    std::vector<uint8_t> m_mainData;  // the encoder's latest main data bytes (reservoir on)
    int64_t m_offset = 0;                  // encoder frame j stands for source frame j + m_offset
    std::vector<uint8_t> m_pending;        // encoder output not yet split into frames
    bool m_framesEnded = false;            // the encoder's output stopped being frames
    std::vector<uint16_t> m_frameSizes;    // of each encoder frame
    std::vector<int64_t> m_checkpoints;    // spill offset of every kCheckpoint-th frame
    // The new Layer III frames: their sizes and placement, and the tail's borrowed bytes.
    std::optional<FrameHeader> m_encodedFormat;  // encoder frame m_first's header
    std::vector<RepackSize> m_sizes;
    RepackLayout m_layout;
    std::vector<uint8_t> m_tailBorrow;
    int64_t m_newBytes = 0;  // the new frames' bytes, all together
    std::vector<uint8_t> m_headBytes;
    int64_t m_growth = 0;
};

}  // namespace splicora::gapless
