// The steps of the import, one object per run: the target audio encoded on
// the source's frame grid, the seams chosen and the main data repacked, the
// output written. Internal to the gapless module.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio_file.h"
#include "cutsplice.h"
#include "encoder.h"
#include "gapless.h"
#include "piece_copy.h"
#include "repack.h"
#include "scratch_file.h"
#include "source_stream.h"

namespace splicora::gapless {

inline constexpr int64_t kLeadIn = 4;   // encoder frames before the earliest possible seam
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

// An encoder frame's header and side information.
struct EncodedFrame {
    FrameHeader header;
    SideInfo side;
};

// Bytes of the source laid over the head as it is copied.
using Patches = std::vector<cutsplice::Patch>;

class Splicer {
  public:
    // The encoder frames are held in spill, not in memory.
    Splicer(SourceStream& source, cutsplice::LogSink& log, std::unique_ptr<ScratchFile> spill)
        : m_src(source), m_log(log), m_spill(std::move(spill)) {}

    // Encodes the target audio up to untrimmed sample end: the source's
    // decode, the audio file's samples (all of them) from rangeBegin on, the
    // source's decode again. Encoder frame 0 stands for source frame base / spf.
    bool encode(AudioReader& audio, int64_t audioFrames, int64_t base, int64_t rangeBegin,
                int64_t end, std::string* error);
    bool chooseAndRepack(int64_t k0, int64_t k1, const SeamRules& rules, std::string* error);
    bool chooseLayer2(int64_t k0, int64_t k1, std::string* error);
    bool write(analysis::ByteWriter& out, std::string* error);
    // The seams of out, the output write() wrote, as the write-back reports
    // them; report is left alone on a read error (false).
    bool reportSeams(analysis::ByteReader& out, std::vector<cutsplice::SeamResult>& report);

    int64_t m_first = 0;  // first replaced source frame
    int64_t m_tail = 0;   // first kept source frame after them
    Fallback m_fallback = Fallback::None;
    bool m_audioReadFailed = false;  // encode() failed reading the audio file

  private:
    bool decodeInto(int64_t from, int64_t to, Encoder& enc, std::string* error);
    // Moves the whole frames of m_pending into the spill.
    bool takeFrames(std::string* error);
    // Encoder frame j's bytes, read back from the spill.
    bool encodedBytes(int64_t j, std::vector<uint8_t>& bytes);
    // The re-encoded frame that stands for source frame k, or nothing.
    std::optional<EncodedFrame> encodedFrame(int64_t k);
    bool seamIsLong(int64_t k);
    // The sizes of the new frames for source frames m_first..T-1.
    bool sizesUpTo(int64_t T);
    bool repackAt(int64_t T, int headFree, bool raise);
    // Writes the new frames (all m_newBytes of them) to out.
    bool writeNewFrames(analysis::ByteWriter& out, std::string* reason);
    // False on a read failure, with the reader's reason when it gave one.
    bool updateInfoFrame(Patches& patches, int64_t headEnd, int64_t tailPos, int64_t musicEnd,
                         std::string* reason);

    SourceStream& m_src;
    cutsplice::LogSink& m_log;
    std::unique_ptr<ScratchFile> m_spill;  // the encoder frames, back to back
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
