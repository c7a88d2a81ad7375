// The strip's envelope: one peak byte per frame as the overview delivers
// them (in batches, in any order), and the loudest known peak over any run of
// frames. A run is answered from per-block maxima and the frames at its two
// ends, so a column of the whole view of a ten-hour file costs about as much
// as one of a close zoom.
#pragma once

#include <cstdint>
#include <vector>

namespace splicora::player {

class EnvelopePeaks {
  public:
    // A frame whose peak has not arrived yet.
    static constexpr uint8_t kNoPeak = 0xFF;
    // More frames than any file of 2 GiB can hold: peaks past it are dropped.
    static constexpr int64_t kMaxFrames = int64_t(1) << 26;

    void clear();
    // Stores count peaks from firstFrame on; nothing past kMaxFrames.
    void add(int64_t firstFrame, const uint8_t* peaks, int64_t count);
    int64_t size() const { return int64_t(m_peaks.size()); }
    // The loudest known peak of the frames [first, end), or kNoPeak when
    // none of them is known.
    uint8_t loudest(int64_t first, int64_t end) const;

  private:
    static constexpr int kBlockBits = 6;  // 64 frames a block
    static constexpr int64_t kBlock = int64_t(1) << kBlockBits;
    void updateBlock(int64_t block);
    uint8_t loudestRaw(int64_t first, int64_t end) const;

    std::vector<uint8_t> m_peaks;   // kNoPeak where not known yet
    std::vector<uint8_t> m_blocks;  // the loudest known peak of each block
};

}  // namespace splicora::player
