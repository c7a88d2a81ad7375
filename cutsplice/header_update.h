// Correcting the output's own Xing/Info header after a write-back changed
// the number of audio frames or bytes. The frames, bytes and music-length
// fields move by the change (so each writer's own way of counting stays),
// the seek table and the music CRC are computed from the output's frames, and
// the encoder tag's CRC is renewed. Encoder delay and padding stay.
#pragma once

#include <optional>

#include "cut_audio.h"
#include "file_io.h"
#include "piece_copy.h"

namespace splicora::cutsplice {

struct HeaderUpdate {
    bool inCut = false;  // the header is the edited cut's leading frame, else the source's first
    MetadataKind kind = MetadataKind::Info;
    Patch patch;  // the corrected frame over its input's bytes
};

struct HeaderPlan {
    bool readOk = true;
    std::optional<HeaderUpdate> update;  // nothing when no header or nothing changed
};

// Reads what it needs: the original and edited cut's frames (or the tail's)
// to see whether the counts changed, then, when they did, the output's audio
// for the seek table and the music CRC.
HeaderPlan planHeaderUpdate(analysis::ByteReader& source, analysis::ByteReader& cut,
                            const SourceLayout& layout, const CutAudio& audio);

}  // namespace splicora::cutsplice
