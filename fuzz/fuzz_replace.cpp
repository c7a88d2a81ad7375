// Fuzz target: replacement over arbitrary source/cut pairs and record
// positions. Input: 12 bytes of start_pos, end_pos and last_frame_len
// (little-endian), a byte that splits the rest, then source and cut bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cut_record.h"
#include "cutsplice.h"
#include "memory_fs.h"

namespace {
class NullLog : public splicora::cutsplice::LogSink {
public:
    void mesOut(const std::string&) override {}
};

int32_t le32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return static_cast<int32_t>(v);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 13) return 0;
    splicora::cutsplice::CutRecord rec;
    rec.sourcePath = "/m/src.mp3";
    rec.extension = "mp3";
    rec.startPos = le32(data);
    rec.endPos = le32(data + 4);
    rec.lastFrameLen = le32(data + 8);
    const size_t rest = size - 13;
    const size_t split = rest ? data[12] % (rest + 1) : 0;
    const uint8_t* body = data + 13;
    splicora::fuzz::MemoryFileSystem fs;
    const std::vector<uint8_t> source(body, body + split);
    const std::vector<uint8_t> cut(body + split, body + rest);
    fs.put("/m/src.mp3", source);
    fs.put("/m/src-(1-2).mp3", cut);
    std::string error;
    if (!splicora::cutsplice::writeCutRecord("/m/src-(1-2).ini", rec, fs, &error)) return 0;
    NullLog log;
    const auto r = splicora::cutsplice::replaceFromRecord("/m/src-(1-2).ini", log, fs);
    // The inputs are never changed.
    if (*fs.files["/m/src.mp3"] != source || *fs.files["/m/src-(1-2).mp3"] != cut) __builtin_trap();
    if (r.written) {
        const auto& out = *fs.files.at(r.outputPath);
        // The output is head + cut + tail: it begins with the head and holds the cut after it.
        const size_t head = rec.startPos > 1 ? static_cast<size_t>(rec.startPos - 1) : 0;
        if (out.size() < head + cut.size()) __builtin_trap();
        if (!std::equal(cut.begin(), cut.end(), out.begin() + static_cast<std::ptrdiff_t>(head))) __builtin_trap();
        // Only from a frame at start_pos.
        if (rec.startPos < 1 || rec.startPos + 1 > static_cast<int64_t>(source.size()) ||
            source[rec.startPos - 1] != 0xFF || (source[rec.startPos] & 0xE0) != 0xE0)
            __builtin_trap();
    }
    return 0;
}
