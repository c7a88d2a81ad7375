// The encoders of the aligned re-encode: libmp3lame for Layer III (bit
// reservoir off and constant bitrate unless asked, no metadata frame) and
// libtwolame for Layer II, both set to the source's rate, channels, bitrate
// and protection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame_bits.h"

namespace splicora::gapless {

class Encoder {
  public:
    virtual ~Encoder() = default;
    // Encodes interleaved 16-bit samples; the frames made so far are appended to out.
    virtual bool encode(const int16_t* samples, size_t sampleFrames, std::vector<uint8_t>& out) = 0;
    // Encodes what the encoder still holds, padded with silence.
    virtual bool flush(std::vector<uint8_t>& out) = 0;
    // Samples from the encoder's input to the untrimmed decode of its output:
    // input sample i comes out of the decoder at i + delay().
    virtual int delay() const = 0;
};

// An encoder for frames like format (Layer II or III); nothing, with error
// set, when the encoder refuses the settings. reservoir lets Layer III
// frames borrow main data space from the frames before them; vbrQuality (0,
// the best, to 9) makes Layer III frames of varying bitrate at that quality
// instead of the format's bitrate (-1).
std::unique_ptr<Encoder> makeEncoder(const FrameHeader& format, std::string* error,
                                     bool reservoir = false, int vbrQuality = -1);

}  // namespace splicora::gapless
