// The frames of the file being split, walked by each frame's own header: CBR
// and VBR, 64-bit positions, one position per audio frame. Also what the
// pieces take from the file around its audio: the encoder's metadata frame
// (Xing/Info/VBRI and its encoder tag), the leading ID3v2 tag and a trailing
// ID3v1 tag. Standard library only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cut_audio.h"
#include "file_io.h"
#include "info_frame.h"
#include "mpeg_frame.h"
#include "piece_plan.h"

namespace splicora::split {

struct SourceFrames {
    int64_t id3v2Length = 0;                    // bytes of the leading ID3v2 tag, 0 without one
    std::optional<cutsplice::FrameAt> metadata;  // the encoder's header frame, when there is one
    cutsplice::FrameHeader first;               // the first audio frame's header
    std::array<uint8_t, 4> firstHeaderBytes{};
    std::vector<int64_t> positions;  // 1-based position of each audio frame
    int64_t audioEnd = 0;            // 1-based position one past the last audio frame
    std::optional<std::array<uint8_t, 128>> id3v1;  // a trailing ID3v1 tag

    int64_t frames() const { return static_cast<int64_t>(positions.size()); }
    // Bytes of audio frame k (0-based) including whatever lies before the next frame.
    int64_t frameSpan(int64_t k) const {
        return (k + 1 < frames() ? positions[size_t(k + 1)] : audioEnd) - positions[size_t(k)];
    }
    int samplesPerFrame() const { return first.samples; }
    int sampleRate() const { return first.sampleRate; }
    // The encoder tag's delay and padding, when the metadata frame has a tag.
    const cutsplice::EncoderTag* encoderTag() const {
        return metadata && metadata->metadata && metadata->metadata->tag
                   ? &*metadata->metadata->tag
                   : nullptr;
    }
    // Untrimmed decoder samples [start, end) of the audio frames that a
    // gapless player plays: the encoder delay and the decoder's delay skipped
    // at the start, the padding at the end, when the file has an encoder tag.
    int64_t gaplessStart() const;
    int64_t gaplessEnd() const;
    int64_t gaplessLength() const { return gaplessEnd() - gaplessStart(); }
};

// Why a file cannot be split, in words the user sees; empty when it can.
struct ReadResult {
    std::optional<SourceFrames> frames;
    std::string error;
};

// Walks the file from its first frame (after a leading ID3v2 tag and any
// bytes in front that do not start a chain of frames) as long as frames of
// the first one's version, layer and rate follow. Free-format streams (no
// bitrate in the header) are refused.
ReadResult readSourceFrames(analysis::ByteReader& reader);

}  // namespace splicora::split
