// The Xing/Info header frame a Layer III file made from other files' frames
// starts with (a piece of a split, the output of a deletion or a join): a
// silent frame of the source's version, rate and channel mode whose
// side-information space holds the piece's own frame and byte counts, a seek table and an encoder
// tag (delay, padding, music length, music CRC, tag CRC), so that players
// show the piece's length and gapless players trim it exactly.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "info_frame.h"

namespace splicora::stream {

// The largest value of the encoder tag's 12-bit delay and padding fields.
inline constexpr int kMaxTagField = 4095;


struct PieceCounts {
    uint32_t frames = 0;     // audio frames after the header
    int64_t audioBytes = 0;  // their bytes
    std::array<uint8_t, 100> toc{};
    uint16_t musicCrc = 0;  // reflected CRC-16 of the audio bytes
    int encoderDelay = 0;
    int encoderPadding = 0;
};

// The empty header frame for pieces of a stream whose audio frames start
// with audioHeader: "Info" when every frame of the piece has one bitrate
// (then the frame takes that bitrate when it is large enough), else "Xing".
// The encoder tag keeps the source's (name, quality, lowpass, flags) when the
// source has one that players honour, with its loudness fields cleared; else
// it is a fresh tag. Counts are filled in by fillPieceHeader.
std::vector<uint8_t> makePieceHeader(std::span<const uint8_t, 4> audioHeader, bool oneBitrate,
                                     const MetadataFrame* sourceMeta,
                                     std::span<const uint8_t> sourceMetaBytes);

// Writes the counts into a frame made by makePieceHeader, and the tag CRC.
void fillPieceHeader(std::span<uint8_t> frame, const PieceCounts& counts);

}  // namespace splicora::split
