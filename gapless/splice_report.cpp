// The seams of the written output, reported as the write-back reports them:
// where each lies, and how many frames after it reach back across it into
// main data they were not packed against.
#include <algorithm>

#include "seam_report.h"
#include "splicer.h"

namespace splicora::gapless {

namespace {

// Whether the last bytes.size() main data bytes before pos in out differ from bytes.
bool mainDataDiffers(analysis::ByteReader& out, int64_t floor, int64_t pos,
                     const std::vector<uint8_t>& bytes, bool& readOk) {
    const auto found =
        cutsplice::mainDataBefore(out, floor, pos, static_cast<int>(bytes.size()), readOk);
    return !found || *found != bytes;
}

}  // namespace

bool Splicer::reportSeams(analysis::ByteReader& out, std::vector<cutsplice::SeamResult>& report) {
    SourceStream& src = *m_file;
    // Layer II frames hold their own audio: like the write-back, no seams to report.
    if (src.format().layer != 3) return true;
    const int64_t headEnd = src.position(m_first);
    const int64_t tailStart = headEnd + m_newBytes;
    const int64_t floor = src.position(0);
    const double rate = src.format().sampleRate;
    const int64_t spf = src.samplesPerFrame();
    std::vector<cutsplice::SeamResult> seams;

    // Seam 1: the new frames were packed against the head's last main data
    // bytes they took (none, unless a fallback took some). Seam 2: the tail
    // was encoded against the source's main data before it.
    const auto seam = [&](int number, int64_t pos, int64_t end, int64_t frame) {
        const auto reaching = cutsplice::framesReachingBack(out, pos, end);
        if (!reaching) return false;
        cutsplice::SeamResult r;
        r.seam = number;
        r.position = pos;
        r.seconds = double(frame * spf) / rate;
        if (!reaching->positions.empty()) {
            std::vector<uint8_t> expected;
            if (number == 1) {
                const size_t n = std::min(m_headBytes.size(), size_t(reaching->reach));
                expected.assign(m_headBytes.end() - std::ptrdiff_t(n), m_headBytes.end());
            } else if (!src.readBytesBefore(m_tail, reaching->reach, expected)) {
                return false;
            }
            bool ok = true;
            const bool differs = expected.size() < size_t(reaching->reach) ||
                                 mainDataDiffers(out, floor, pos, expected, ok);
            if (!ok) return false;
            if (differs) r.framesAffected = int(reaching->positions.size());
        }
        seams.push_back(r);
        return true;
    };
    if (headEnd > 1 && !seam(1, headEnd, tailStart, m_first)) return false;
    if (tailStart <= out.size() && !seam(2, tailStart, out.size() + 1, m_tail)) return false;
    report = std::move(seams);
    return true;
}

}  // namespace splicora::gapless
