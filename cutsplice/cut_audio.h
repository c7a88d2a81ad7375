// Where the audio lies in an edited cut and in the source around the cut.
// Editors wrap what they write: an ID3v2 tag and a metadata frame (Xing,
// Info, VBRI) in front, ID3v1/APEv2/Lyrics3 tags behind. The write-back
// copies only the audio, except where the bytes are still the source's own:
// a leading frame equal to the source's frame at the cut's start, and an
// edited cut that still ends like the original cut, are copied whole.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "editor_tags.h"
#include "file_io.h"
#include "info_frame.h"
#include "mpeg_frame.h"

namespace splicora::cutsplice {

// One whole frame read from a file.
struct FrameAt {
    int64_t pos = 0;  // 1-based
    stream::FrameHeader header;
    std::vector<uint8_t> bytes;
    std::optional<stream::MetadataFrame> metadata;  // when it is a metadata frame
};

// The frame starting at pos, or nothing when no frame header is there.
// readOk turns false on a read error.
std::optional<FrameAt> readFrameAt(analysis::ByteReader& reader, int64_t pos, bool& readOk);

// The source around the cut.
struct SourceLayout {
    int64_t startPos = 0;  // the cut's first byte in the source
    int64_t tailPos = 0;   // T, the first byte after the original cut
    // The source's first frame, past a leading ID3v2 tag; nothing when the
    // source does not start with a frame there (a RIFF wrapper, say).
    std::optional<FrameAt> firstFrame;
    // The first audio frame of the original cut: the frame at startPos, or
    // the one after it when that is a metadata frame.
    int64_t firstAudio = 0;
    // True when a frame of the source lies in front of the cut.
    bool headHasFrames() const { return !firstFrame || firstFrame->pos < startPos; }
};

std::optional<SourceLayout> readSourceLayout(analysis::ByteReader& source, int64_t startPos,
                                             int64_t tailPos);

struct CutAudio {
    int64_t start = 1;  // first byte copied, 1-based in the edited cut
    int64_t end = 1;    // one past the last byte copied
    int64_t id3v2 = 0;  // bytes of the ID3v2 tag left out
    // The leading metadata frame, left out or kept (kept when it is the
    // source's frame at the cut's start, or when no frame stands in front of
    // the cut so that it becomes the output's first frame).
    std::optional<FrameAt> metadataFrame;
    bool metadataKept = false;
    bool metadataIsSources = false;         // byte for byte the source's frame at the cut's start
    // The leading frame is the source's header frame recounted for the cut
    // (cut_header.h): metadataFrame holds the source's own bytes, which the
    // write-back puts in its place (metadataIsSources and metadataKept set).
    bool metadataRestored = false;
    std::vector<stream::TrailingTag> trailingTags;  // left out, last first
    int64_t firstAudio = 1;                 // the first audio frame (after a kept metadata frame)

    int64_t metadataLeftOut() const {
        return metadataFrame && !metadataKept ? static_cast<int64_t>(metadataFrame->bytes.size())
                                              : 0;
    }
    int64_t trailingLeftOut() const;
    int64_t length() const { return end - start; }
};

// Finds the audio of the edited cut. Nothing on a read error.
std::optional<CutAudio> findCutAudio(analysis::ByteReader& cut, analysis::ByteReader& source,
                                     const SourceLayout& layout);

}  // namespace splicora::cutsplice
