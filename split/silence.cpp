#include "silence.h"

namespace splicora::split {

std::vector<Silence> findSilences(std::span<const uint8_t> levels,
                                  const std::function<bool(uint8_t)>& quiet, int64_t minFrames) {
    std::vector<Silence> out;
    const auto n = static_cast<int64_t>(levels.size());
    for (int64_t k = 0; k < n;) {
        if (!quiet(levels[size_t(k)])) {
            ++k;
            continue;
        }
        int64_t end = k;
        while (end < n && quiet(levels[size_t(end)])) ++end;
        if (end - k > minFrames && k > 0 && end < n) out.push_back({k, end});
        k = end;
    }
    return out;
}

}  // namespace splicora::split
