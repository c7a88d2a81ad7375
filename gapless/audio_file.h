// Audio files through libsndfile, over the core's byte readers and writers:
// the export writes the range's 16-bit samples in the format the user names,
// the import reads whatever PCM or floating-point file an editor wrote back
// (WAV, WAVE_FORMAT_EXTENSIBLE, RF64, W64, AIFF, FLAC, ...) as 16-bit samples.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "file_io.h"

namespace splicora::gapless {

// What the export writes. Wav16 is the default; every format holds the
// 16-bit samples exactly.
enum class AudioFormat { Wav16, Wav24, Float, Flac, Aiff };

// The format a --format word names ("wav", "wav24", "float", "flac", "aiff").
std::optional<AudioFormat> audioFormatNamed(std::string_view name);
// The file name extension of the format, without the dot.
std::string_view extensionOf(AudioFormat format);

// Writes interleaved 16-bit samples to out in the given format. The writer's
// bytes are complete only after finish(); out is then committed by the caller.
class AudioWriter {
  public:
    // Nothing (error set) when the format cannot hold these samples.
    static std::unique_ptr<AudioWriter> open(analysis::ByteWriter& out, AudioFormat format,
                                             int sampleRate, int channels, int64_t sampleFrames,
                                             std::string* error);
    virtual ~AudioWriter() = default;
    virtual bool write(const int16_t* samples, size_t sampleFrames) = 0;
    // Brings the header up to date. False when a write failed; error() says why.
    virtual bool finish() = 0;
    virtual std::string error() const = 0;
};

// Reads an audio file. The shape comes from its header; read() delivers
// exactly what was asked or fails, so a file that shrinks while it is read
// never passes for a shorter or a silent one.
class AudioReader {
  public:
    // Nothing (error set) when in is no audio file libsndfile reads.
    static std::unique_ptr<AudioReader> open(analysis::ByteReader& in, std::string* error);
    virtual ~AudioReader() = default;
    virtual int sampleRate() const = 0;
    virtual int channels() const = 0;
    virtual int64_t sampleFrames() const = 0;
    // True for integer PCM and floating-point samples (not compressed data
    // such as ADPCM or mu-law).
    virtual bool pcmOrFloat() const = 0;
    // The next sampleFrames frames as 16-bit samples: exact where the file's
    // samples fit in 16 bits, rounded to the nearest and limited to full
    // scale where they do not. False (error set) when fewer are there.
    virtual bool read(int16_t* out, size_t sampleFrames, std::string* error) = 0;
    // The next read starts at sample frame `frame` (from 0, at most
    // sampleFrames()). False (error set) when the file cannot go there.
    virtual bool seek(int64_t frame, std::string* error) = 0;
};

}  // namespace splicora::gapless
