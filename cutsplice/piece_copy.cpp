/*
 * Copies or walks byte ranges of an input in chunks, laying small patches over each chunk before
 * it is written or fed to a FrameWalk, so that the walk sees exactly the bytes the output gets.
 * copyPiece hands the chunking to analysis::copyRange and does a plain copy when no patch touches
 * the range and no walk is given.
 */
#include "piece_copy.h"

#include <algorithm>

namespace splicora::cutsplice {

namespace {

constexpr int64_t kChunk = 1 << 20;

// Lays the part of every patch that falls into the chunk read from position
// from over it.
void layPatches(std::span<const Patch> patches, int64_t from, std::span<uint8_t> chunk) {
    // Example: a chunk read from 100 with 50 bytes ends at 150; a patch at 140 with 20 bytes gives
    // lo 140 and hi 150, so its first 10 bytes land at chunk offset 40.
    const int64_t end = from + static_cast<int64_t>(chunk.size());
    for (const Patch& p : patches) {
        const int64_t lo = std::max(p.pos, from);
        const int64_t hi = std::min(p.pos + static_cast<int64_t>(p.bytes.size()), end);
        if (lo < hi)
            std::copy(p.bytes.begin() + (lo - p.pos), p.bytes.begin() + (hi - p.pos),
                      chunk.begin() + (lo - from));
    }
}

}  // namespace

bool readBytes(analysis::ByteReader& reader, int64_t pos, size_t count, std::vector<uint8_t>& out) {
    out.assign(count, 0);
    // A zero count returns true without calling the reader.
    return count == 0 || reader.read(pos, out.data(), count);
}

bool copyPiece(analysis::ByteReader& reader, int64_t pos, int64_t count,
               analysis::ByteWriter& writer, std::span<const Patch> patches, FrameWalk* walk,
               std::string* reason) {
    const bool patched = std::any_of(patches.begin(), patches.end(), [&](const Patch& p) {
        // A patch counts when it overlaps [pos, pos + count) by at least one byte.
        return p.pos < pos + count && p.pos + static_cast<int64_t>(p.bytes.size()) > pos;
    });
    if (!patched && !walk) return analysis::copyRange(reader, pos, count, writer, reason);
    if (walk) walk->startStretch(0);
    return analysis::copyRange(reader, pos, count, writer, reason,
                               [&](int64_t from, std::span<uint8_t> chunk) {
                                   layPatches(patches, from, chunk);
                                   if (walk) walk->feed(chunk);
                               });
}

bool walkRange(analysis::ByteReader& reader, int64_t pos, int64_t count, FrameWalk& walk,
               int64_t base, std::span<const Patch> patches, const std::atomic<bool>* stop) {
    walk.startStretch(base);
    std::vector<uint8_t> buf(static_cast<size_t>(std::clamp<int64_t>(count, 0, kChunk)));
    for (int64_t done = 0; done < count;) {
        // stop is checked once per chunk, so it takes effect within one chunk of reading.
        if (stop && stop->load(std::memory_order_relaxed)) return false;
        const auto n = static_cast<size_t>(std::min<int64_t>(kChunk, count - done));
        if (!reader.readExact(pos + done, buf.data(), n)) return false;
        layPatches(patches, pos + done, std::span<uint8_t>(buf.data(), n));
        walk.feed(std::span<const uint8_t>(buf.data(), n));
        done += static_cast<int64_t>(n);
    }
    return true;
}

}  // namespace splicora::cutsplice
