// The typed fields of `analyse --json`, from the stream model of the file:
// the format, the gapless length, the encoder's delay and padding and the
// tags' text fields, as numbers and words a script reads without the panes.
#pragma once

#include <string>

#include "json.h"

namespace splicora::cli {

// Adds version, layer, bitrate_kbps, vbr, sample_rate, channels,
// channel_mode, audio_frames, duration_seconds, encoder_delay,
// encoder_padding, first_frame_offset and tags to o; each null (tags an
// empty object) when the stream model cannot read the file.
void addStreamFields(JsonObject& o, const std::string& path);

}  // namespace splicora::cli
