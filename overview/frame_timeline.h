// The decoder settings the player and the overview share: one block of
// samples per MPEG frame header, so that a frame number means the same frame
// in the analysis, the player and the overview. They must stay the same on
// both sides, or the overview drifts against the range controls.
#pragma once

#include <mpg123.h>

#include "file_source.h"

namespace splicora::overview {

// Sets the shared timeline on mh (no gapless trimming, the Info frame decoded
// as audio, stream length hints ignored, junk in front of the first frame
// skipped however long, a seek index that grows with the file), the stream's
// own rates and channel counts in the given sample encoding, down-sampled by
// downSample (0: none), and opens src through its read callbacks. A stream of
// one frame is decoded too. False when libmpg123 refuses the reader or the
// stream.
bool openOnFrameTimeline(mpg123_handle* mh, FileSource& src, int encoding, long downSample = 0);

}  // namespace splicora::overview
