// The loudness of a whole file as EBU R128 measures it: integrated loudness
// and true peak over the decode of every frame (libmpg123), measured by
// libebur128; the integrated loudness and the true peak each on a thread of
// its own beside the decoder, the true peak oversampled only on the blocks of
// samples that come near the highest.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace splicora::loudness {

// The reasons measure gives: the decoder's own message follows the first.
inline constexpr std::string_view kDecoderFailed = "デコードに失敗しました: ";
inline constexpr std::string_view kMeterFailed = "ラウドネスを測れません";

struct Measurement {
    double integrated = 0;  // LUFS; -inf for a file too quiet to gate
    double truePeak = 0;    // dBTP, the largest over the channels; -inf for digital silence
};

// Decodes the file at path and measures it; nothing (error set) when it
// cannot be opened or decoded.
std::optional<Measurement> measure(const std::string& path, std::string* error);

}  // namespace splicora::loudness
