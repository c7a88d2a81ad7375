/*
 * Keeps one peak byte per frame plus the loudest peak of each block of kBlock frames, so a query
 * over a long run reads whole blocks instead of every frame. add grows both arrays with kNoPeak,
 * copies the new peaks and recomputes every block they touch; loudest combines raw edge frames
 * with whole blocks. kNoPeak marks frames not yet delivered, and louder lets any known peak win
 * over it.
 */
#include "envelope_peaks.h"

#include <algorithm>

namespace splicora::player {

namespace {
// The louder of two peaks, an unknown one giving way to a known one.
uint8_t louder(uint8_t a, uint8_t b) {
    if (a == EnvelopePeaks::kNoPeak) return b;
    if (b == EnvelopePeaks::kNoPeak) return a;
    return std::max(a, b);
}
}  // namespace

void EnvelopePeaks::clear() {
    m_peaks.clear();
    m_blocks.clear();
}

void EnvelopePeaks::add(int64_t firstFrame, const uint8_t* peaks, int64_t count) {
    // Negative starts, empty runs and runs reaching past kMaxFrames are dropped whole.
    if (firstFrame < 0 || count <= 0 || firstFrame + count > kMaxFrames) return;
    const int64_t end = firstFrame + count;
    if (size() < end) {
        m_peaks.resize(size_t(end), kNoPeak);
        // The block count rounds up, so a partial last block gets its own entry.
        m_blocks.resize(size_t((end + kBlock - 1) >> kBlockBits), kNoPeak);
    }
    std::copy(peaks, peaks + count, m_peaks.begin() + firstFrame);
    for (int64_t b = firstFrame >> kBlockBits; b <= (end - 1) >> kBlockBits; ++b) updateBlock(b);
}

void EnvelopePeaks::updateBlock(int64_t block) {
    const int64_t first = block << kBlockBits;
    // The last block may hold fewer than kBlock frames, so its end is clipped to size().
    m_blocks[size_t(block)] = loudestRaw(first, std::min(first + kBlock, size()));
}

uint8_t EnvelopePeaks::loudestRaw(int64_t first, int64_t end) const {
    uint8_t best = kNoPeak;
    for (int64_t f = first; f < end; ++f) best = louder(best, m_peaks[size_t(f)]);
    return best;
}

uint8_t EnvelopePeaks::loudest(int64_t first, int64_t end) const {
    first = std::max<int64_t>(first, 0);
    end = std::min(end, size());
    if (first >= end) return kNoPeak;
    // The whole blocks inside the run, and the frames before and after them.
    const int64_t blockFirst = (first + kBlock - 1) >> kBlockBits;
    const int64_t blockEnd = end >> kBlockBits;
    // No whole block fits inside the run, so every frame is read directly.
    if (blockFirst >= blockEnd) return loudestRaw(first, end);
    uint8_t best = loudestRaw(first, blockFirst << kBlockBits);
    for (int64_t b = blockFirst; b < blockEnd; ++b) best = louder(best, m_blocks[size_t(b)]);
    return louder(best, loudestRaw(blockEnd << kBlockBits, end));
}

}  // namespace splicora::player
