// Fuzz target: the stream model over arbitrary bytes as a file, and its frame
// scanner fed the same bytes in uneven chunks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame_scanner.h"
#include "memory_fs.h"
#include "stream.h"

namespace {

class Offsets : public splicora::stream::FrameScanner::Sink {
  public:
    std::vector<int64_t> offsets;
    int64_t frameByteCount = 0;
    void frameStarts(int64_t offset, const splicora::stream::FrameHeader&) override {
        offsets.push_back(offset);
    }
    void frameBytes(std::span<const uint8_t> bytes) override {
        frameByteCount += int64_t(bytes.size());
    }
};

// The scanner's frames over data fed in chunks of step bytes.
Offsets scan(const uint8_t* data, size_t size, size_t step) {
    splicora::stream::FrameScanner scanner;
    Offsets out;
    scanner.restart(0);
    for (size_t at = 0; at < size; at += step)
        scanner.feed(std::span<const uint8_t>(data + at, std::min(step, size - at)), out);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    splicora::fuzz::MemoryFileSystem fs;
    fs.put("/m/x.mp3", {data, data + size});
    const auto r = splicora::stream::readStream("/m/x.mp3", fs);
    if (r.stream) {
        const splicora::stream::Stream& s = *r.stream;
        // Frames lie inside the file, one after another, none empty; the
        // audio frames exist and the gapless length is never negative.
        if (s.frameCount() < 1 || s.audioFrames() < 1) __builtin_trap();
        for (int64_t i = 0; i < s.frameCount(); ++i) {
            if (s.size(i) < 4 || s.offset(i) + uint64_t(s.size(i)) > size) __builtin_trap();
            if (i && s.offset(i) < s.offset(i - 1) + uint64_t(s.size(i - 1))) __builtin_trap();
        }
        if (s.framesEnd() > size || s.gaplessSamples() < 0) __builtin_trap();
        const int64_t f = s.frameAtTime(0, 0);
        if (f < s.firstAudioFrame() || f > s.frameCount()) __builtin_trap();
    } else if (r.error.message.empty()) {
        __builtin_trap();
    }
    // Chunk boundaries never change what the scanner finds.
    const Offsets whole = scan(data, size, size ? size : 1);
    const size_t step = size ? 1 + data[0] % 7 : 1;
    const Offsets pieces = scan(data, size, step);
    if (whole.offsets != pieces.offsets || whole.frameByteCount != pieces.frameByteCount)
        __builtin_trap();
    return 0;
}
