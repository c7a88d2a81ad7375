// Correcting the output's own Xing/Info header after a write-back changed
// the number of audio frames or bytes. The frames, bytes and music-length
// fields move by the change (so each writer's own way of counting stays),
// the seek table and the music CRC are computed from the output's frames, and
// the encoder tag's CRC is renewed. Encoder delay and padding stay.
#pragma once

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "cut_audio.h"
#include "file_io.h"
#include "frame_walk.h"
#include "piece_copy.h"

namespace splicora::cutsplice {

struct HeaderUpdate {
    bool inCut = false;  // the header is the edited cut's leading frame, else the source's first
    stream::MetadataKind kind = stream::MetadataKind::Info;
    Patch patch;  // the corrected frame over its input's bytes
};

// The output's header frame and what it is measured against, found before
// the copies.
struct HeaderTarget {
    FrameAt header;
    bool inCut = false;
    // The header came with the source and counts the source's frames: the
    // change is the edited cut's against the original cut's. Else the edited
    // cut's own header counts the edited cut: the change is the tail's frames.
    bool describesSource = false;
    int64_t tailLength = 0;  // the source's audio after the cut, without trailing tags

    // Where the output's audio after the header comes from: 1-based input
    // positions [from, to), head and tail in the source, edited in the cut.
    struct Stretch {
        int64_t from = 0, to = 0;
        int64_t length() const { return std::max<int64_t>(to - from, 0); }
    };
    struct Parts {
        Stretch head, edited, tail;
    };
    Parts parts(const SourceLayout& layout, const CutAudio& audio) const;
};

// The header to correct, when the output has a Xing/Info header of its own.
// readOk turns false on a read error.
std::optional<HeaderTarget> findHeaderTarget(analysis::ByteReader& source,
                                             const SourceLayout& layout, const CutAudio& audio,
                                             bool& readOk);

// The output's audio after the header, walked (crc and offsets), the walk's
// frame and byte counts when the edited part and the tail started, and the
// frames of the original cut.
struct OutputCounts {
    const FrameWalk* walk = nullptr;
    int64_t framesBeforeEdited = 0;
    int64_t framesBeforeTail = 0, bytesBeforeTail = 0;
    int64_t originalFrames = 0;
};

// The corrected header, or nothing when the counts did not change.
std::optional<HeaderUpdate> headerUpdate(const HeaderTarget& target, const CutAudio& audio,
                                         const SourceLayout& layout, const OutputCounts& counts);

struct HeaderPlan {
    bool readOk = true;
    std::string error;                   // why a read failed, when known
    std::optional<HeaderUpdate> update;  // nothing when no header or nothing changed
};

// The patches the copies lay over each input (silenced seam frames).
struct InputPatches {
    std::vector<Patch> source, cut;
};

// Reads what the correction needs from the inputs (the original cut for its
// frames, the output's audio part by part, patched as the copies write it,
// for the seek table and the music CRC) and makes it. A set stop ends the
// reading early with readOk false.
HeaderPlan planHeaderUpdate(analysis::ByteReader& source, analysis::ByteReader& cut,
                            const SourceLayout& layout, const CutAudio& audio,
                            const HeaderTarget& target, const InputPatches& patches,
                            const std::atomic<bool>* stop = nullptr);

}  // namespace splicora::cutsplice
