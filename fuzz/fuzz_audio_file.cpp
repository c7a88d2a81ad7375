// Fuzz target: reading an edited audio file as the import does, over
// arbitrary bytes. Whatever opens reads its samples in chunks to the end the
// header names (or as far as they go), never past what was asked for.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio_file.h"
#include "memory_fs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    splicora::fuzz::MemoryFileSystem fs;
    fs.put("/m/a.wav", {data, data + size});
    splicora::analysis::OpenError err;
    auto reader = fs.openReader("/m/a.wav", err);
    if (!reader) __builtin_trap();
    std::string error;
    auto audio = splicora::gapless::AudioReader::open(*reader, &error);
    if (!audio) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    if (audio->channels() <= 0 || audio->sampleFrames() < 0) __builtin_trap();
    // The import reads only files of the source's shape; the chunk and the
    // total stay small here whatever the header claims.
    constexpr int64_t kChunk = 512;
    constexpr int64_t kMaxSamples = int64_t{1} << 20;
    const int64_t channels = audio->channels();
    std::vector<int16_t> buf(size_t(kChunk * channels) + 1, 0x5A5A);
    for (int64_t done = 0; done < audio->sampleFrames() && done * channels < kMaxSamples;) {
        const int64_t n = std::min(kChunk, audio->sampleFrames() - done);
        if (!audio->read(buf.data(), size_t(n), &error)) {
            if (error.empty()) __builtin_trap();
            break;
        }
        // Nothing written past the frames asked for.
        if (buf.back() != 0x5A5A) __builtin_trap();
        done += n;
    }
    return 0;
}
