/*
 * Judges the Layer III seams of a write-back, where a frame may take main data from frames on the
 * other side of a splice. framesReachingBack walks forward from a seam and lists the frames that
 * reach before it. mainDataBefore finds a run of frames ending exactly at a position and returns
 * its last main data bytes, which editedEndDiffers compares between the cut and the source.
 * silencingPatches rereads the listed frames and turns each into a patch.
 */
#include "seam_report.h"

#include <algorithm>

#include "layer3_side_info.h"

namespace splicora::cutsplice {

namespace {

// The frames before a seam are found by trying each byte of a window before
// it as the start of a run of frames that ends exactly at the seam. The
// window grows until the run holds enough main data.
constexpr int64_t kFirstWindow = 4096;
// The windows tried are 4096, 16384 and 65536 bytes, because the loop multiplies by four and stops
// once it passes kLastWindow.
constexpr int64_t kLastWindow = 1 << 16;

}  // namespace

std::optional<ReachingFrames> framesReachingBack(analysis::ByteReader& reader, int64_t pos,
                                                 int64_t end) {
    ReachingFrames reaching;
    int64_t available = 0;  // main data bytes between pos and the current frame
    bool ok = true;
    for (int64_t p = pos; p < end;) {
        const auto f = readFrameAt(reader, p, ok);
        // A frame that is absent, not Layer III, or running past end ends the walk; if ok has been
        // cleared by then, the whole result is nothing.
        if (!f || f->header.layer != 3 || p + f->header.length > end) break;
        p += f->header.length;
        if (f->metadata) continue;  // no audio, no main data
        const int begin = mainDataBegin(f->bytes, f->header);
        // Example: a begin of 300 with 120 bytes available after pos means the frame reaches 180
        // bytes before pos; reach keeps the largest such figure.
        if (begin > available) {
            reaching.positions.push_back(f->pos);
            reaching.reach = std::max(reaching.reach, static_cast<int>(begin - available));
        }
        available += stream::mainDataLength(f->header);
        // Once the bytes gathered equal the most any frame can point back, no later frame can
        // reach before pos.
        if (available >= maxMainDataBegin(f->header)) break;
    }
    if (!ok) return std::nullopt;
    return reaching;
}

std::optional<std::vector<uint8_t>> mainDataBefore(analysis::ByteReader& reader, int64_t floor,
                                                   int64_t end, int count, bool& readOk) {
    for (int64_t window = kFirstWindow; window <= kLastWindow; window *= 4) {
        const int64_t from = std::max(floor, end - window);
        std::vector<uint8_t> bytes;
        if (!readBytes(reader, from, static_cast<size_t>(end - from), bytes)) {
            readOk = false;
            return std::nullopt;
        }
        const std::span<const uint8_t> all(bytes);
        for (size_t start = 0; start + 4 <= all.size(); ++start) {
            // Follow the run from here; it must land exactly on end.
            std::vector<uint8_t> mainData;
            size_t at = start;
            while (at + 4 <= all.size()) {
                const auto h = stream::parseFrameHeader(all.subspan(at));
                if (!h || h->layer != 3 || at + static_cast<size_t>(h->length) > all.size()) break;
                const auto frame = all.subspan(at, static_cast<size_t>(h->length));
                // Main data is the frame's bytes after the side-info offset plus the side
                // information. It is appended in frame order, so the last count bytes are the ones
                // nearest end.
                const auto main = frame.subspan(
                    static_cast<size_t>(stream::sideInfoOffset(*h) + h->sideInfoLength));
                mainData.insert(mainData.end(), main.begin(), main.end());
                at += static_cast<size_t>(h->length);
            }
            if (at != all.size() || mainData.empty()) continue;
            // The longest run ending at end starts here; a wider window can only add to it.
            if (mainData.size() >= static_cast<size_t>(count))
                return std::vector<uint8_t>(mainData.end() - count, mainData.end());
            // A run that lands on end with too few bytes ends this window; a wider window is then
            // read, unless this one already began at floor.
            break;
        }
        // When the window was clamped to floor, no wider window can add frames.
        if (from == floor) break;
    }
    return std::nullopt;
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
                                     analysis::ByteReader& source, const SourceLayout& layout,
                                     int reach) {
    bool ok = true;
    const auto edited = mainDataBefore(cut, audio.firstAudio, audio.end, reach, ok);
    const auto original = mainDataBefore(source, layout.firstAudio, layout.tailPos, reach, ok);
    if (!ok) return std::nullopt;
    return !edited || !original || *edited != *original;
}

std::optional<std::vector<Patch>> silencingPatches(analysis::ByteReader& reader,
                                                   const std::vector<int64_t>& positions) {
    std::vector<Patch> patches;
    bool ok = true;
    for (int64_t pos : positions) {
        auto f = readFrameAt(reader, pos, ok);
        if (!ok) return std::nullopt;
        // A position with no frame is skipped; only a read error drops the whole list.
        if (!f) continue;
        silenceFrame(f->bytes, f->header);
        patches.push_back({pos, std::move(f->bytes)});
    }
    return patches;
}

}  // namespace splicora::cutsplice
