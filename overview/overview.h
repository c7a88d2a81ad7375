// The loudness overview of an MPEG audio file: one byte per frame holding the
// frame's peak level, made by decoding the file with libmpg123 on one or two
// worker threads. The player strip draws it as the file loads and
// `splicora-cli overview` prints it; both get the same bytes from here.
//
// Frame k is the k-th frame that libmpg123 decodes, with gapless trimming off
// and a Xing/Info frame decoded as the silent frame it is: the same frames,
// in the same order, as the analysis's frame index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace splicora::overview {

// A frame's peak as one byte: half-dB steps above -96 dBFS. 0 stands for
// -96 dB and below (digital silence), kFullScale for 0 dBFS; peaks above full
// scale are held there.
inline constexpr double kFloorDb = -96.0;
inline constexpr int kStepsPerDb = 2;
inline constexpr uint8_t kFullScale = 192;

// The byte for a peak sample value, 1.0 being full scale.
uint8_t peakByte(float linearPeak);
// The level in dBFS that a byte stands for.
double peakDb(uint8_t peak);

// Receives the overview while it is being made. The calls come from the
// worker threads, never two at a time.
class Sink {
  public:
    virtual ~Sink() = default;
    // How many frames the file holds: first an estimate from the file size,
    // then the count from a header scan, last the frames actually decoded.
    virtual void frameCount(int64_t /*frames*/) {}
    // The peaks of frames first .. first + count - 1.
    virtual void peaks(int64_t /*first*/, const uint8_t* /*peaks*/, size_t /*count*/) {}
    // True when the work is to end now. Asked before every frame and every
    // read, from either worker, so it must be safe to call from any thread.
    virtual bool shouldStop() { return false; }
};

struct Options {
    // 1, or 2 to decode the second half of the file on a thread of its own.
    int workers = 2;
    // libmpg123's MPG123_DOWN_SAMPLE: 0 full rate, 1 half, 2 quarter rate.
    // Full rate is the default: with down-sampling libmpg123 leaves its SIMD
    // synthesis for the generic one and decodes no faster (see
    // bench/overview), and quarter rate loses everything above a fifth of the
    // sampling rate.
    int downSample = 0;
};

struct Overview {
    // False when the file could not be read or no frame could be decoded.
    bool decoded = false;
    // True when the sink asked to stop before the end.
    bool stopped = false;
    // True when the file ended early while it was decoded: it was shortened
    // meanwhile, and the peaks stop where the file did.
    bool shortened = false;
    // The file's size when the decoder opened it.
    int64_t fileSize = 0;
    // One byte per frame, in file order. A frame that the decoder skipped
    // (a broken one) counts as silence.
    std::vector<uint8_t> peaks;
    int64_t frameCount() const { return static_cast<int64_t>(peaks.size()); }
};

// Decodes path and returns its overview, reporting to sink (when given) as
// it goes. Blocks until the workers have ended.
Overview makeOverview(const std::string& path, Sink* sink = nullptr, const Options& options = {});

// The frames [first, end) that column c of `columns` covers when frameCount
// frames span them. With more columns than frames a frame spans several
// columns; every column covers at least one frame when frameCount > 0.
struct FrameSpan {
    int64_t first = 0;
    int64_t end = 0;
};
FrameSpan columnFrames(int64_t column, int64_t columns, int64_t frameCount);

// The loudest peak of each of `columns` columns over the frames' peaks.
std::vector<uint8_t> columnPeaks(const std::vector<uint8_t>& peaks, int64_t columns);

// How many decoding workers are running in this process right now.
int activeWorkers();

}  // namespace splicora::overview
