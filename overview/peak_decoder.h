// One libmpg123 handle that decodes a file frame by frame and gives each
// frame's peak. Each overview worker has its own; the player's handle is
// never shared.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "file_source.h"

namespace splicora::overview {

class PeakDecoder {
  public:
    // shouldStop, asked at every read and between frames, ends reading at
    // once when it answers true: the decoder then sees the end of the file,
    // which also ends a header scan or a long search for a frame early.
    explicit PeakDecoder(std::function<bool()> shouldStop);
    ~PeakDecoder();
    PeakDecoder(const PeakDecoder&) = delete;
    PeakDecoder& operator=(const PeakDecoder&) = delete;

    // False when the file cannot be opened as a regular file or libmpg123
    // refuses it. Never blocks on a FIFO or a device.
    bool open(const std::string& path, int downSample);
    // libmpg123's frame count: an estimate from the file size before scan(),
    // exact after it. 0 when unknown.
    int64_t frameCount() const;
    // Reads every frame header once (no decoding) so that frameCount() is
    // exact and seekFrame() goes straight to its frame.
    bool scan();
    // Positions before frame; the decoder rebuilds the bit reservoir itself.
    bool seekFrame(int64_t frame);
    // Decodes the next frame: its number and peak byte. False at the end of
    // the audio, on an error it cannot pass, or when told to stop.
    bool next(int64_t& frame, uint8_t& peak);
    // The file's size when it was opened, and whether the file ended before
    // that while it was read (it was shortened meanwhile).
    int64_t fileSize() const;
    bool fileShortened() const;

  private:
    std::function<bool()> m_shouldStop;
    std::unique_ptr<FileSource> m_src;
    mpg123_handle_struct* m_mh = nullptr;
};

// The largest magnitude among count float samples.
float peakOf(const float* samples, size_t count);

}  // namespace splicora::overview
