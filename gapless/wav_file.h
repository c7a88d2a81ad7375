// 16-bit PCM WAV files: the export writes one, the import reads one back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "file_io.h"

namespace splicora::gapless {

struct WavFormat {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    bool pcm = false;          // integer PCM (format tag 1, or extensible with the PCM sub-format)
    int64_t dataPosition = 0;  // 1-based position of the first sample byte
    int64_t sampleFrames = 0;  // whole sample frames in the data chunk
};

// The 44-byte header of a plain 16-bit PCM WAV file of sampleFrames frames.
std::string wavHeader(int sampleRate, int channels, int64_t sampleFrames);

// Reads the RIFF/WAVE chunks up to the data chunk. Fails (error set, in the
// user's words) when the file is not a WAV file. A data chunk that claims more
// than the file holds counts only what is there.
std::optional<WavFormat> readWavFormat(analysis::ByteReader& reader, std::string* error);

}  // namespace splicora::gapless
