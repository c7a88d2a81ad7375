// The file's true peak, measured where it can be: libebur128's 4x
// oversampling, the larger of it and the sample peak. The samples come in
// blocks of kBlockFrames, and the oversampling meter is given a block only
// when the block's sample peak (with the frames just before it, which the
// oversampling filter also reads) comes within kMarginDb of the highest true
// peak found so far. The meter's filter is warmed with those frames before a
// block that follows a skipped one, so every block it measures gives exactly
// the values of a pass over the whole file. A skipped block's oversampled
// values stay below the highest true peak unless they exceed the block's own
// samples by more than kMarginDb: music decoded from MP3 stays well inside
// that (its inter-sample peaks lie a fraction of a dB above the samples), and
// the bound that holds for any signal, the sum of one phase of libebur128's
// 49-tap filter, is 5.4 dB.
#pragma once

#include <ebur128.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace splicora::loudness {

struct MeterCloser {
    void operator()(ebur128_state* s) const { ebur128_destroy(&s); }
};
// A libebur128 meter.
using Meter = std::unique_ptr<ebur128_state, MeterCloser>;

class TruePeak {
  public:
    static constexpr double kMarginDb = 1.5;
    // Short blocks: in a loud or noisy passage fewer of them come near the
    // highest peak than of longer ones, so less is oversampled (an hour of
    // pink noise under a tone: 5.7 s of processor time in all against 7.6 s
    // with blocks of 1024); shorter ones cost more in warming than they save.
    static constexpr size_t kBlockFrames = 128;
    // Frames before a block that the oversampling filter reads: more than its
    // memory (13 input frames at 4x, 25 at 2x).
    static constexpr size_t kWarmFrames = 64;

    bool open(int channels, long rate);
    // Measures frames interleaved sample frames; false when the meter failed.
    bool add(const float* samples, size_t frames);
    // The file's true peak, linear.
    double peak() const { return std::max(m_truePeak, m_samplePeak); }

  private:
    bool feed(std::span<const float> samples);
    // Keeps the last kWarmFrames frames that came before the next block.
    void keepBefore(std::span<const float> block);

    const double m_margin = std::pow(10.0, kMarginDb / 20);
    Meter m_meter;
    size_t m_channels = 0;
    std::vector<float> m_before;  // the frames before the next block (silence at the start)
    bool m_warm = true;           // the meter's filter holds the frames before the next block
    double m_truePeak = 0;        // the highest oversampled value measured
    double m_samplePeak = 0;
};

}  // namespace splicora::loudness
