// Correcting the output's own Xing/Info header after a write-back changed
// the number of audio frames or bytes. The frames, bytes and music-length
// fields move by the change (so each writer's own way of counting stays),
// the seek table and the music CRC are computed from the output's frames, and
// the encoder tag's CRC is renewed. Encoder delay and padding stay.
#pragma once

#include <optional>

#include "cut_audio.h"
#include "file_io.h"
#include "frame_walk.h"
#include "piece_copy.h"

namespace splicora::cutsplice {

struct HeaderUpdate {
    bool inCut = false;  // the header is the edited cut's leading frame, else the source's first
    MetadataKind kind = MetadataKind::Info;
    Patch patch;  // the corrected frame over its input's bytes
};

// The output's header frame and what it is measured against, found before
// the copies.
struct HeaderTarget {
    FrameAt header;
    bool inCut = false;
    // The header came with the source and counts the source's frames: the
    // change is the edited cut's against the original cut's (walked here).
    // Else the edited cut's own header counts the edited cut: the change is
    // the tail's frames.
    bool describesSource = false;
    FrameWalk original;
    int64_t tailLength = 0;  // the source's audio after the cut, without trailing tags

    // The input stretches the output's audio after the header comes from
    // (head, edited cut, tail), as taps onto walk, offsets counted from the
    // first byte after the header.
    struct Taps {
        WalkTap head, edited, tail;
    };
    Taps taps(const SourceLayout& layout, const CutAudio& audio, FrameWalk& walk) const;
};

// The header to correct, when the output has a Xing/Info header of its own.
// readOk turns false on a read error.
std::optional<HeaderTarget> findHeaderTarget(analysis::ByteReader& source,
                                             const SourceLayout& layout, const CutAudio& audio,
                                             bool& readOk);

// The output's audio after the header, walked (crc and offsets), and the
// walk's frame and byte counts when the edited part and the tail started.
struct OutputCounts {
    const FrameWalk* walk = nullptr;
    int64_t framesBeforeEdited = 0;
    int64_t framesBeforeTail = 0, bytesBeforeTail = 0;
};

// The corrected header, or nothing when the counts did not change.
std::optional<HeaderUpdate> headerUpdate(const HeaderTarget& target, const CutAudio& audio,
                                         const SourceLayout& layout, const OutputCounts& counts);

struct HeaderPlan {
    bool readOk = true;
    std::optional<HeaderUpdate> update;  // nothing when no header or nothing changed
};

// The correction made before the copies, for writers that only append: reads
// the output's audio (from the inputs) for the seek table and the music CRC.
HeaderPlan planHeaderUpdate(analysis::ByteReader& source, analysis::ByteReader& cut,
                            const SourceLayout& layout, const CutAudio& audio,
                            const HeaderTarget& target);

}  // namespace splicora::cutsplice
