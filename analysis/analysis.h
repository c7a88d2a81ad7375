// The load-and-analyse procedure: probing a file (ID3v1 tag, RIFF header,
// leading bytes, first frame header), the info and tag panes, the frame scan
// with its frame index, the consistency check, the LIST trailer search and
// the last-frame region. The window and the command line both run it through
// their own AnalysisHost, so both show the same words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file_io.h"
#include "header.h"
#include "host.h"

namespace splicora::analysis {

struct AnalysisResult {
    // True only when the analysis ran through the finish: the host may then
    // set sec_per_frame, the spin controls and enable its controls.
    bool complete = false;
    // True once the frame scan started (the frame index was cleared and
    // rebuilt); when false the host keeps its previous frame index.
    bool scanned = false;
    // True when the scan stopped at the consistency check (the host shows "0"
    // in Label9 and Label10; the captions were already set through the host).
    bool checkFailed = false;
    bool stopped = false;             // the host asked to stop
    bool maybeVbr = false;            // the scan logged its VBR line
    int32_t headSkip = 0;             // head_skip
    int32_t calcSeconds = 0;          // calc_seconds; 0 when not reached
    bool calcSecondsSet = false;      // calc_seconds was worked out
    int32_t lastFrameLen = 0;         // last_frame_len; meaningful when scanned
    FrameKind frameKind;              // the first frame's layer and rate; set when scanned
    int32_t fileSize = 0;
    std::vector<int32_t> frameIndex;  // 1-based positions, in file order
    int32_t frameCount() const { return static_cast<int32_t>(frameIndex.size()); }
};

// Files larger than this cannot be addressed with 32-bit positions.
constexpr int64_t kMaxFileSize = 2147483647;

// Runs the whole analysis of path (steps 1 and 4 onwards of kaiseki: the host
// has already shown the path and opened the player). Closes the file on every
// way out.
AnalysisResult analyse(const std::string& path, AnalysisHost& host,
                       FileSystem& fs = realFileSystem());

}  // namespace splicora::analysis
