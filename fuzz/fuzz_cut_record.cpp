// Fuzz target: the cut record reader over arbitrary text, then replacement
// from that record (whatever paths and positions it names) over small files.
// A record that is taken must write back only beside its own source (in its
// folder, never above it), under an mp2/mp3/mpa name, from a frame at
// start_pos, over a range whose CRC-32 matches the record's when it holds
// one; and it must write and read back as the very same record.
#include <cstddef>
#include <cstdint>

#include "crc32.h"
#include "cut_record.h"
#include "cutsplice.h"
#include "header.h"
#include "memory_fs.h"
#include "record_source.h"
#include "utf8.h"

namespace {
class NullLog : public splicora::cutsplice::LogSink {
  public:
    void mesOut(const std::string&) override {}
};

bool sameRecord(const splicora::cutsplice::CutRecord& a, const splicora::cutsplice::CutRecord& b) {
    return a.sourcePath == b.sourcePath && a.extension == b.extension && a.startPos == b.startPos &&
           a.endPos == b.endPos && a.lastFrameLen == b.lastFrameLen && a.rangeCrc == b.rangeCrc;
}

// 500 frame headers in a row: every fourth position starts a frame.
std::vector<uint8_t> framedSource() {
    std::vector<uint8_t> out;
    for (int i = 0; i < 500; ++i) out.insert(out.end(), {0xFF, 0xFB, 0x90, 0x44});
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace splicora;
    fuzz::MemoryFileSystem fs;
    const std::string recordPath = "/m/s-(1-2).ini";
    fs.put(recordPath, {data, data + size});
    cutsplice::CutRecord rec;
    std::string error;
    const bool ok = cutsplice::readCutRecord(recordPath, rec, fs, &error);
    std::string sourceAt;                        // where the source was put
    if (!ok && error.empty()) __builtin_trap();  // a refusal always says why
    if (ok) {
        // What was taken is written and read back unchanged.
        cutsplice::CutRecord again;
        if (!cutsplice::writeCutRecord("/m/again.ini", rec, fs, &error) ||
            !cutsplice::readCutRecord("/m/again.ini", again, fs, &error) || !sameRecord(rec, again))
            __builtin_trap();
        fs.removeFile("/m/again.ini");
        // Give the named files some bytes so replacement runs its copies;
        // inputs of odd length put the source beside the record instead, as
        // after the folder was moved.
        sourceAt = size % 2 ? cutsplice::sourceBesideRecord(recordPath, rec) : rec.sourcePath;
        if (!rec.sourcePath.empty()) {
            fs.put(sourceAt, framedSource());
            fs.put("/m/s-(1-2)." + rec.extension, std::vector<uint8_t>(500, 0xFF));
        }
    }
    NullLog log;
    const auto r = cutsplice::replaceFromRecord(recordPath, log, fs);
    if (r.written) {
        if (!ok || !fs.exists(r.outputPath)) __builtin_trap();
        // Only beside the source, under its stem, with one of the three extensions.
        std::string ext = rec.extension;
        for (char& c : ext) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (ext != "mp2" && ext != "mp3" && ext != "mpa") __builtin_trap();
        if (r.outputPath != analysis::dropLastChars(sourceAt, 4) + "-rep." + rec.extension)
            __builtin_trap();
        if (rec.sourcePath.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
            __builtin_trap();
        const auto& source = *fs.files.at(sourceAt);
        analysis::HeaderBytes h{};
        for (size_t i = 0; i < h.size(); ++i) {
            const int64_t p = int64_t{rec.startPos} - 1 + static_cast<int64_t>(i);
            if (p >= 0 && p < static_cast<int64_t>(source.size())) h[i] = source[p];
        }
        if (!analysis::isFrameStart(h)) __builtin_trap();
        // The output stays in the source's folder.
        const auto folder = [](const std::string& p) { return p.substr(0, p.rfind('/') + 1); };
        if (folder(r.outputPath) != folder(sourceAt)) __builtin_trap();
        if (rec.rangeCrc) {
            const int64_t from = int64_t{rec.startPos} - 1;
            const int64_t count = int64_t{rec.endPos} + rec.lastFrameLen - rec.startPos;
            if (from < 0 || count <= 0 || from + count > static_cast<int64_t>(source.size()) ||
                cutsplice::crc32({source.data() + from, static_cast<size_t>(count)}) !=
                    *rec.rangeCrc)
                __builtin_trap();
        }
    }
    return 0;
}
