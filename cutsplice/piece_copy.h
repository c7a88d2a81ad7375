// Streamed copies for the write-back: a range of one input copied to the
// output with a few small patches laid over it (a corrected header frame,
// silenced frames), optionally walked frame by frame on the way; and the same
// walk over a range without writing.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "file_io.h"
#include "frame_walk.h"

namespace splicora::cutsplice {

// Bytes that replace the input's bytes from the 1-based position pos on.
struct Patch {
    int64_t pos = 0;
    std::vector<uint8_t> bytes;
};

// Copies count bytes from reader position pos to writer, with every patch
// inside the range laid over the copied bytes, feeding walk (when given) with
// the bytes as written. Without patches and walk this is analysis::copyRange.
// Like it, it reads exactly (a file that shrinks fails the copy) and says why
// a copy failed in reason, when given.
bool copyPiece(analysis::ByteReader& reader, int64_t pos, int64_t count,
               analysis::ByteWriter& writer, std::span<const Patch> patches = {},
               FrameWalk* walk = nullptr, std::string* reason = nullptr);

// Feeds count bytes from reader position pos to walk as a stretch of its own
// whose first byte has offset base, with the patches laid over them as a copy
// lays them. False on a read error, or as soon as stop (when given) is set.
bool walkRange(analysis::ByteReader& reader, int64_t pos, int64_t count, FrameWalk& walk,
               int64_t base = 0, std::span<const Patch> patches = {},
               const std::atomic<bool>* stop = nullptr);

// count bytes from position pos (zeros past the end), or nothing on a read error.
bool readBytes(analysis::ByteReader& reader, int64_t pos, size_t count, std::vector<uint8_t>& out);

}  // namespace splicora::cutsplice
