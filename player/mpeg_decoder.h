// The preview player's decoder: libmpg123 over the audio bytes of one file.
//
// The decoded timeline holds exactly one block of samples (384, 576 or 1152)
// for every frame header in the file: gapless trimming is off and a Xing/Info
// frame is decoded as the silent frame it is, so that the window's seconds
// per frame (length / frame count) is the true duration of one frame. The
// length is exact when open() returns (a full header scan), and seeking is
// sample-exact. Only the audio bytes are read: in a RIFF/WAVE file the data
// chunk alone, so that a LIST chunk after the last frame is never decoded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct mpg123_handle_struct;

namespace splicora::overview {
struct FileSource;
}

namespace splicora::player {

// The bytes of a file that hold the MPEG stream: [begin, end).
struct AudioByteRange {
    int64_t begin = 0;
    int64_t end = 0;
    bool riff = false;  // taken from the data chunk of a RIFF/WAVE file
};

// Reads the RIFF/WAVE chunk list of an open file descriptor; for any other
// file the range is the whole file (leading bytes and tags are left to the
// decoder's own resync).
AudioByteRange findAudioByteRange(int fd, int64_t fileSize);

class MpegDecoder {
  public:
    MpegDecoder();
    ~MpegDecoder();
    MpegDecoder(const MpegDecoder&) = delete;
    MpegDecoder& operator=(const MpegDecoder&) = delete;

    // False when the file cannot be read at all (missing, a folder, no
    // permission). True for any readable file; totalSamples() is 0 when no
    // decodable audio was found in it.
    bool open(const std::string& path);
    void close();

    bool isOpen() const { return m_open; }
    int sampleRate() const { return m_rate; }    // Hz; 0 without audio
    int channels() const { return m_channels; }  // 1 or 2; 0 without audio
    // Samples per channel on the whole timeline.
    int64_t totalSamples() const { return m_total; }
    // MPEG frames found by the scan.
    int64_t frameCount() const { return m_frames; }
    AudioByteRange byteRange() const { return m_range; }

    // Moves the decoding point to a sample (clamped to the timeline).
    bool seek(int64_t sample);
    // The sample that the next read() returns first.
    int64_t tell() const { return m_next; }
    // Decodes up to maxSamples samples per channel as interleaved signed
    // 16-bit values into out (room for maxSamples * channels() values).
    // Returns the samples per channel written; 0 at the end of the audio.
    int64_t read(int16_t* out, int64_t maxSamples);

  private:
    mpg123_handle_struct* m_mh = nullptr;
    std::unique_ptr<overview::FileSource> m_src;
    bool m_open = false;
    int m_rate = 0;
    int m_channels = 0;
    int64_t m_total = 0;
    int64_t m_frames = 0;
    int64_t m_next = 0;
    AudioByteRange m_range;
};

}  // namespace splicora::player
