// Streamed copies for the write-back: a range of one input copied to the
// output with a few small patches laid over it (a corrected header frame,
// silenced frames), optionally walked frame by frame on the way; and the same
// walk over a range without writing.
#pragma once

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

// A walk fed with an input's own bytes (before any patch) in [from, to)
// wherever the copies pass over them: one stretch while the copies run on
// without a gap, so a range copied in several pieces is walked as if at once.
struct WalkTap {
    FrameWalk* walk = nullptr;  // nothing: the tap takes nothing
    int64_t from = 0, to = 0;   // 1-based input positions, to one past the last
    int64_t base = 0;           // offset of from in the walk's counting
    int64_t next = -1;          // where the last feed ended

    bool overlaps(int64_t pos, int64_t count) const {
        return walk && from < pos + count && to > pos;
    }
    // Bytes read from position pos; the part inside [from, to) goes to the walk.
    void feed(int64_t pos, std::span<const uint8_t> bytes);
};

// Copies count bytes from reader position pos to writer, with every patch
// inside the range laid over the copied bytes, feeding walk (when given) with
// the bytes as written. Without patches and walk this is analysis::copyRange.
// Like it, it reads exactly (a file that shrinks fails the copy) and says why
// a copy failed in reason, when given. tap, when given, takes the bytes as read.
bool copyPiece(analysis::ByteReader& reader, int64_t pos, int64_t count,
               analysis::ByteWriter& writer, std::span<const Patch> patches = {},
               FrameWalk* walk = nullptr, std::string* reason = nullptr, WalkTap* tap = nullptr);

// Feeds count bytes from reader position pos to walk as a stretch of its own
// whose first byte has offset base.
bool walkRange(analysis::ByteReader& reader, int64_t pos, int64_t count, FrameWalk& walk,
               int64_t base = 0);

// count bytes from position pos (zeros past the end), or nothing on a read error.
bool readBytes(analysis::ByteReader& reader, int64_t pos, size_t count, std::vector<uint8_t>& out);

}  // namespace splicora::cutsplice
