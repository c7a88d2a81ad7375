// The file being split as the stream model reads it, with what the pieces
// take from around its audio: the raw bytes of the encoder's header frame
// (for its encoder tag), the first audio frame's header bytes and a trailing
// ID3v1 tag. Audio frames are counted from 0, the header frame left out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "block_crcs.h"
#include "file_io.h"
#include "piece_plan.h"
#include "stream.h"

namespace splicora::split {

struct SourceFrames {
    stream::Stream stream;
    std::vector<uint8_t> headerFrameBytes;  // the encoder's header frame, when there is one
    std::array<uint8_t, 4> firstHeaderBytes{};
    std::optional<std::array<uint8_t, 128>> id3v1;  // a trailing ID3v1 tag
    // The CRC of each block of the frames, worked out as they were scanned:
    // the pieces' music CRCs (Layer III only, whose pieces carry a header frame).
    std::optional<BlockCrcs> musicCrcs;

    int64_t frames() const { return stream.audioFrames(); }
    // 1-based position of audio frame k, or one past the last frame for k = frames().
    int64_t position(int64_t k) const {
        return k < frames() ? stream.position(k + stream.firstAudioFrame())
                            : static_cast<int64_t>(stream.framesEnd()) + 1;
    }
    int64_t id3v2Length() const { return stream.tags().id3v2Length; }
    const stream::FrameHeader& first() const { return stream.format(); }
    const stream::MetadataFrame* headerFrame() const {
        return stream.headerFrame() ? &*stream.headerFrame() : nullptr;
    }
    int samplesPerFrame() const { return stream.samplesPerFrame(); }
    int sampleRate() const { return stream.sampleRate(); }
    // Untrimmed decoder samples [start, end) that a gapless player plays.
    int64_t gaplessStart() const { return stream.playerSkip(); }
    int64_t gaplessEnd() const { return stream.playerSkip() + stream.gaplessSamples(); }
};

struct ReadResult {
    std::optional<SourceFrames> frames;
    std::string error;  // the line the user sees, when there are no frames
    stream::StreamErrorCode errorCode = stream::StreamErrorCode::NoFrames;  // and its kind
};

ReadResult readSourceFrames(analysis::ByteReader& reader);

}  // namespace splicora::split
