// The parts of a level edit that do not depend on how the file is read:
// the edit of one frame head, and the encoder tag's CRCs kept right.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "crc_delta.h"
#include "file_io.h"
#include "gain_edit.h"
#include "stream.h"

namespace splicora::level {

// The largest frame head: header, CRC and side information, 4 + 2 + 32 bytes.
inline constexpr size_t kMaxHeadBytes = Change::kMaxBytes;

// Edits frame heads one after another: the global_gain of each granule and
// channel moved by its granule's steps, the frame CRC renewed.
class HeadEditor {
  public:
    HeadEditor(const GranuleSteps& steps, LevelEdit& out) : m_steps(steps), m_out(out) {}

    // The head's length from its header, or nothing for a frame of another layer.
    static std::optional<size_t> headLength(const stream::FrameHeader& h);

    // Edits head, the first headLength(h) bytes of the next frame of the range.
    void edit(std::span<uint8_t> head, const stream::FrameHeader& h);
    // The same for the head at pos (1-based), and hands what changed, if
    // anything, to delta (the music CRC's differences) and heads; either may
    // be absent.
    void editAndTell(std::span<uint8_t> head, const stream::FrameHeader& h, int64_t pos,
                     std::optional<CrcDelta>& delta, const HeadSink& heads);

  private:
    // Where the global_gain fields of one kind of frame lie.
    struct Fields {
        stream::MpegVersion version{};
        bool mono = false, hasCrc = false;
        int granules = 0, channels = 0;
        std::array<int, 4> bits{};  // granule g, channel c: bits[g * 2 + c]
    };

    // The fields of h's kind, worked out again only when the kind changes.
    const Fields& fieldsOf(const stream::FrameHeader& h);

    const GranuleSteps& m_steps;
    LevelEdit& m_out;
    int64_t m_j = 0;  // the next granule of the range
    Fields m_fields;
};

// The differences the music CRC covers: the audio frames behind the header
// frame of headerBytes bytes at headerPos (1-based), up to the music length
// counted from the header frame's first byte and never past framesEnd (one
// past the last frame's last byte; a walk still under way may give a bound
// past the end, and lower it with CrcDelta::endBy once the end is known).
CrcDelta musicCrcDelta(int64_t headerPos, int headerBytes, const stream::EncoderTag& tag,
                       int64_t framesEnd);

// The music CRC and the tag CRC of the stream's encoder tag after the frame
// changes that delta holds: both are reflected CRC-16s from 0, so each moves
// by the CRC of its differences alone. readOk turns false when the tag
// cannot be read.
std::optional<Change> tagChange(analysis::ByteReader& reader, const stream::Stream& stream,
                                const CrcDelta& delta, bool& readOk);

}  // namespace splicora::level
