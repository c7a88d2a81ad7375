#include "seam_report.h"

#include <algorithm>

#include "layer3_side_info.h"

namespace splicora::cutsplice {

namespace {

// More raw bytes than the main data any frame can reach back over, headers
// and side information of the frames between included (511 bytes of main
// data over the smallest frames take well under this).
constexpr int64_t kReachWindow = 4096;

}  // namespace

std::optional<std::vector<int64_t>> framesReachingBack(analysis::ByteReader& reader, int64_t pos,
                                                       int64_t end) {
    std::vector<int64_t> reaching;
    int64_t available = 0;  // main data bytes between pos and the current frame
    bool ok = true;
    for (int64_t p = pos; p < end;) {
        const auto f = readFrameAt(reader, p, ok);
        if (!f || f->header.layer != 3 || p + f->header.length > end) break;
        p += f->header.length;
        if (f->metadata) continue;  // no audio, no main data
        if (mainDataBegin(f->bytes, f->header) > available) reaching.push_back(f->pos);
        available += mainDataLength(f->header);
        if (available >= maxMainDataBegin(f->header)) break;
    }
    if (!ok) return std::nullopt;
    return reaching;
}

std::optional<bool> editedStartDiffers(analysis::ByteReader& cut, const CutAudio& audio,
                                       analysis::ByteReader& source, const SourceLayout& layout) {
    bool ok = true;
    const auto edited = readFrameAt(cut, audio.firstAudio, ok);
    const auto original = readFrameAt(source, layout.firstAudio, ok);
    if (!ok) return std::nullopt;
    if (!edited || !original || edited->header.layer != 3 || original->header.layer != 3)
        return true;
    return mainDataBegin(edited->bytes, edited->header) !=
           mainDataBegin(original->bytes, original->header);
}

std::optional<bool> editedEndDiffers(analysis::ByteReader& cut, const CutAudio& audio,
                                     analysis::ByteReader& source, const SourceLayout& layout) {
    const int64_t editedLength = audio.end - audio.firstAudio;
    const int64_t originalLength = layout.tailPos - layout.firstAudio;
    const int64_t n = std::min({kReachWindow, editedLength, originalLength});
    // Shorter than the reach: equal only when the whole audio is.
    if (n < kReachWindow && editedLength != originalLength) return true;
    std::vector<uint8_t> a, b;
    if (!readBytes(cut, audio.end - n, static_cast<size_t>(n), a) ||
        !readBytes(source, layout.tailPos - n, static_cast<size_t>(n), b))
        return std::nullopt;
    return a != b;
}

std::optional<std::vector<Patch>> silencingPatches(analysis::ByteReader& reader,
                                                   const std::vector<int64_t>& positions) {
    std::vector<Patch> patches;
    bool ok = true;
    for (int64_t pos : positions) {
        auto f = readFrameAt(reader, pos, ok);
        if (!ok) return std::nullopt;
        if (!f) continue;
        silenceFrame(f->bytes, f->header);
        patches.push_back({pos, std::move(f->bytes)});
    }
    return patches;
}

}  // namespace splicora::cutsplice
