// Fuzz target: the cut record reader over arbitrary text, then replacement
// from that record (whatever paths and positions it names) over small files.
#include <cstddef>
#include <cstdint>

#include "cut_record.h"
#include "cutsplice.h"
#include "memory_fs.h"

namespace {
class NullLog : public splicora::cutsplice::LogSink {
public:
    void mesOut(const std::string&) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    splicora::fuzz::MemoryFileSystem fs;
    fs.put("/m/s-(1-2).ini", {data, data + size});
    splicora::cutsplice::CutRecord rec;
    std::string error;
    const bool ok = splicora::cutsplice::readCutRecord("/m/s-(1-2).ini", rec, fs, &error);
    if (!ok && error.empty()) __builtin_trap();  // a refusal always says why
    // Give the named files some bytes so replacement runs its copies.
    if (ok && !rec.sourcePath.empty()) {
        fs.put(rec.sourcePath, std::vector<uint8_t>(2000, 0xFF));
        fs.put("/m/s-(1-2)." + rec.extension, std::vector<uint8_t>(500, 0xFF));
    }
    NullLog log;
    const auto r = splicora::cutsplice::replaceFromRecord("/m/s-(1-2).ini", log, fs);
    if (r.written && !fs.exists(r.outputPath)) __builtin_trap();
    return 0;
}
