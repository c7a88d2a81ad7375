// The Layer III seams of a write-back. A frame takes the start of its main
// data from the frames before it (main_data_begin bytes back); right after a
// seam those bytes are another stream's, so such a frame decodes to noise.
// Counting those frames, and silencing them on request.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "cut_audio.h"
#include "file_io.h"
#include "piece_copy.h"

namespace splicora::cutsplice {

// The frames from pos (up to end) whose main data starts before pos: their
// 1-based positions in the reader, and how many main data bytes before pos
// the farthest of them reaches. Stops once the frames after pos hold as much
// main data as any frame can reach back.
struct ReachingFrames {
    std::vector<int64_t> positions;
    int reach = 0;
};
std::optional<ReachingFrames> framesReachingBack(analysis::ByteReader& reader, int64_t pos,
                                                 int64_t end);

// The last count main data bytes of the Layer III frames that end exactly at
// end (no earlier than floor): the bytes a frame right after end may take as
// its own. Nothing when no run of frames ends there or it holds fewer bytes.
// readOk turns false on a read error.
std::optional<std::vector<uint8_t>> mainDataBefore(analysis::ByteReader& reader, int64_t floor,
                                                   int64_t end, int count, bool& readOk);

// Seam 1 matters unless the edited cut starts like the original cut: the
// same main_data_begin in the first audio frame (an edit that kept the
// frames, changing gains, say). Nothing on a read error.
std::optional<bool> editedStartDiffers(analysis::ByteReader& cut, const CutAudio& audio,
                                       analysis::ByteReader& source, const SourceLayout& layout);

// Seam 2 matters unless the main data the tail's first frames reach back to
// is still the original cut's: the last reach main data bytes of the edited
// cut equal the original cut's. Nothing on a read error.
std::optional<bool> editedEndDiffers(analysis::ByteReader& cut, const CutAudio& audio,
                                     analysis::ByteReader& source, const SourceLayout& layout,
                                     int reach);

// Patches that silence the frames at positions, side information zeroed and
// frame CRC renewed. Nothing on a read error.
std::optional<std::vector<Patch>> silencingPatches(analysis::ByteReader& reader,
                                                   const std::vector<int64_t>& positions);

}  // namespace splicora::cutsplice
