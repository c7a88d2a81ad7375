// The cut request for a frame range of an analysed file, with the positions,
// end frame's length and frame kind that the analysis found.
#pragma once

#include <cstdint>
#include <string>

#include "analysis.h"
#include "cut_record.h"
#include "cutsplice.h"

namespace splicora::testing {

// The request the cut button makes for frames start..end (1-based) of the
// file at path, analysed as a.
inline cutsplice::ExtractRequest requestFor(const std::string& path,
                                            const analysis::AnalysisResult& a, int32_t start,
                                            int32_t end, int check1 = 0) {
    cutsplice::ExtractRequest r;
    r.sourcePath = path;
    r.startFrame = start;
    r.endFrame = end;
    r.startPos = a.frameIndex[start - 1];
    r.endPos = a.frameIndex[end - 1];
    r.lastFrameLen = cutsplice::endFrameLength(a.frameIndex, end, a.lastFrameLen);
    r.check1 = check1;
    r.frameKind = a.frameKind;
    return r;
}

}  // namespace splicora::testing
