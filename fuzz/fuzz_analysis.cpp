// Fuzz target: the whole analysis over arbitrary bytes as a file.
#include <cstddef>
#include <cstdint>

#include "analysis.h"
#include "memory_fs.h"

namespace {
// Shows nothing, but holds the progress bar to its range.
class NullHost : public splicora::analysis::SilentHost {
public:
    void setProgress(int v) override {
        if (v < 0 || v >= 100) __builtin_trap();  // the bar never reaches 100
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    splicora::fuzz::MemoryFileSystem fs;
    fs.put("/m/x.mp3", {data, data + size});
    NullHost host;
    const auto r = splicora::analysis::analyse("/m/x.mp3", host, fs);
    // Every listed frame lies inside the file, in rising order.
    for (size_t i = 0; i < r.frameIndex.size(); ++i) {
        if (r.frameIndex[i] < 1 || r.frameIndex[i] > static_cast<int64_t>(size)) __builtin_trap();
        if (i && r.frameIndex[i] <= r.frameIndex[i - 1]) __builtin_trap();
    }
    if (r.complete && r.frameIndex.empty()) __builtin_trap();
    return 0;
}
