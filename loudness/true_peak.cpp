#include "true_peak.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace splicora::loudness {

namespace {

// The largest magnitude among samples, NaNs left out. The magnitudes of
// floats order as their bit patterns with the sign bit cleared do (NaNs
// above infinity), and a maximum over integers goes through the processor's
// vector unit.
float peakOf(std::span<const float> samples) {
    constexpr uint32_t kMagnitudeBits = 0x7FFF'FFFF;  // all but the sign bit
    constexpr uint32_t kInfinity = 0x7F80'0000;       // exponent all ones, no fraction
    uint32_t peak = 0;
    for (const float s : samples) {
        const uint32_t m = std::bit_cast<uint32_t>(s) & kMagnitudeBits;
        peak = std::max(peak, m > kInfinity ? 0 : m);
    }
    return std::bit_cast<float>(peak);
}

}  // namespace

bool TruePeak::open(int channels, long rate) {
    m_channels = static_cast<size_t>(channels);
    m_meter.reset(ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
                               EBUR128_MODE_TRUE_PEAK));
    if (!m_meter) return false;
    // The loudness is measured elsewhere: the meter skips its weighting filter.
    for (unsigned c = 0; c < m_channels; ++c)
        if (ebur128_set_channel(m_meter.get(), c, EBUR128_UNUSED) != EBUR128_SUCCESS) return false;
    m_before.assign(kWarmFrames * m_channels, 0.0f);
    return true;
}

bool TruePeak::add(const float* samples, size_t frames) {
    for (size_t at = 0; at < frames; at += kBlockFrames) {
        const size_t n = std::min(kBlockFrames, frames - at);
        const std::span<const float> block(samples + at * m_channels, n * m_channels);
        const float blockPeak = peakOf(block);
        m_samplePeak = std::max(m_samplePeak, double{blockPeak});
        const double near = std::max(blockPeak, peakOf(m_before));
        if (near * m_margin >= m_truePeak) {
            if (!m_warm && !feed(m_before)) return false;
            if (!feed(block)) return false;
            for (unsigned c = 0; c < m_channels; ++c) {
                double p = 0;
                if (ebur128_prev_true_peak(m_meter.get(), c, &p) != EBUR128_SUCCESS) return false;
                m_truePeak = std::max(m_truePeak, p);
            }
            m_warm = true;
        } else {
            m_warm = false;
        }
        keepBefore(block);
    }
    return true;
}

bool TruePeak::feed(std::span<const float> samples) {
    return ebur128_add_frames_float(m_meter.get(), samples.data(), samples.size() / m_channels) ==
           EBUR128_SUCCESS;
}

void TruePeak::keepBefore(std::span<const float> block) {
    const size_t keep = std::min(block.size(), m_before.size());
    std::copy(m_before.begin() + static_cast<std::ptrdiff_t>(keep), m_before.end(),
              m_before.begin());
    std::copy(block.end() - static_cast<std::ptrdiff_t>(keep), block.end(),
              m_before.end() - static_cast<std::ptrdiff_t>(keep));
}

}  // namespace splicora::loudness
