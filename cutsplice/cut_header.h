// The header frame of a cut that starts with the source's own Xing/Info
// frame (a cut from the first frame): that frame with the cut's own counts,
// so that players show the cut's length and not the source's. Written back,
// the frame is recognised and the source's own goes back in its place.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "cut_audio.h"
#include "file_io.h"

namespace splicora::cutsplice {

// True when the cut starts with the source's first frame, a Xing/Info frame,
// and holds audio frames after it.
bool startsWithSourceHeader(const SourceLayout& layout);

// The frame the cut of layout's range starts with instead of the source's
// header frame: the same frame, recounted for the cut's audio frames (frames,
// bytes, seek table, music length, music CRC; the source's encoder delay, no
// padding, as the cut ends on a frame boundary inside the source). Nothing
// when the cut does not start with the source's header frame, or ends with
// the source's last frame (the source's header counts just the cut's audio
// then); readOk turns false on a read error. Reads the cut's range once.
std::optional<std::vector<uint8_t>> cutHeaderFrame(analysis::ByteReader& source,
                                                   const SourceLayout& layout, bool& readOk);

}  // namespace splicora::cutsplice
