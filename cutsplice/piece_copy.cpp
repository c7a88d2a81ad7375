#include "piece_copy.h"

#include <algorithm>

namespace splicora::cutsplice {

namespace {

constexpr int64_t kChunk = 1 << 20;

bool failed(std::string* reason, const std::string& why) {
    if (reason) *reason = why;
    return false;
}

}  // namespace

bool readBytes(analysis::ByteReader& reader, int64_t pos, size_t count, std::vector<uint8_t>& out) {
    out.assign(count, 0);
    return count == 0 || reader.read(pos, out.data(), count);
}

void WalkTap::feed(int64_t pos, std::span<const uint8_t> bytes) {
    const auto n = static_cast<int64_t>(bytes.size());
    if (!overlaps(pos, n)) return;
    const int64_t lo = std::max(from, pos), hi = std::min(to, pos + n);
    if (lo != next) walk->startStretch(base + (lo - from));
    walk->feed(bytes.subspan(static_cast<size_t>(lo - pos), static_cast<size_t>(hi - lo)));
    next = hi;
}

bool copyPiece(analysis::ByteReader& reader, int64_t pos, int64_t count,
               analysis::ByteWriter& writer, std::span<const Patch> patches, FrameWalk* walk,
               std::string* reason, WalkTap* tap) {
    if (reason) reason->clear();
    const bool patched = std::any_of(patches.begin(), patches.end(), [&](const Patch& p) {
        return p.pos < pos + count && p.pos + static_cast<int64_t>(p.bytes.size()) > pos;
    });
    if (tap && !tap->overlaps(pos, count)) tap = nullptr;
    if (!patched && !walk && !tap) return analysis::copyRange(reader, pos, count, writer, reason);
    if (walk) walk->startStretch(0);
    std::vector<uint8_t> buf(static_cast<size_t>(std::clamp<int64_t>(count, 0, kChunk)));
    for (int64_t done = 0; done < count;) {
        const int64_t from = pos + done;
        const auto n = static_cast<size_t>(std::min<int64_t>(kChunk, count - done));
        if (!reader.readExact(from, buf.data(), n)) return failed(reason, reader.error());
        if (tap) tap->feed(from, std::span<const uint8_t>(buf.data(), n));
        for (const Patch& p : patches) {
            // The part of the patch that falls into [from, from + n).
            const int64_t lo = std::max(p.pos, from);
            const int64_t hi = std::min(p.pos + static_cast<int64_t>(p.bytes.size()),
                                        from + static_cast<int64_t>(n));
            if (lo < hi)
                std::copy(p.bytes.begin() + (lo - p.pos), p.bytes.begin() + (hi - p.pos),
                          buf.begin() + (lo - from));
        }
        if (walk) walk->feed(std::span<const uint8_t>(buf.data(), n));
        if (!writer.write(buf.data(), n)) return failed(reason, writer.error());
        done += static_cast<int64_t>(n);
    }
    return true;
}

bool walkRange(analysis::ByteReader& reader, int64_t pos, int64_t count, FrameWalk& walk,
               int64_t base) {
    walk.startStretch(base);
    std::vector<uint8_t> buf(static_cast<size_t>(std::clamp<int64_t>(count, 0, kChunk)));
    for (int64_t done = 0; done < count;) {
        const auto n = static_cast<size_t>(std::min<int64_t>(kChunk, count - done));
        if (!reader.readExact(pos + done, buf.data(), n)) return false;
        walk.feed(std::span<const uint8_t>(buf.data(), n));
        done += static_cast<int64_t>(n);
    }
    return true;
}

}  // namespace splicora::cutsplice
