// Decoding source frames to 16-bit PCM with libmpg123 on the untrimmed
// timeline (gapless trimming off): audio frame k gives exactly samples
// [k * spf, (k + 1) * spf). Decoding starts a few frames early so that the
// bit reservoir, the overlap of the transform and the synthesis filter are
// filled, and the wanted frames come out as a decode of the whole file would
// give them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "source_stream.h"

namespace splicora::gapless {

// Receives interleaved samples in order; returns false to stop.
using PcmSink = std::function<bool(const int16_t* samples, size_t sampleFrames)>;

// Frames decoded ahead of the first wanted frame and discarded.
inline constexpr int64_t kWarmUpFrames = 12;

// Decodes audio frames first..last of the source (both included) and hands
// their samples to sink. False (error set) when reading or decoding fails.
bool decodeFrames(FrameSource& source, int64_t first, int64_t last, const PcmSink& sink,
                  std::string* error);

// Hands the untrimmed samples [from, to) of source to sink, in order:
// silence for those before its first frame and after its last.
bool decodeSamples(FrameSource& source, int64_t from, int64_t to, const PcmSink& sink,
                   std::string* error);

}  // namespace splicora::gapless
