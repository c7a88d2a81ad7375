// The chapters of a deletion or a replacement: the ID3v2 CHAP frames of the
// source's tag moved with the audio, those wholly inside a removed range
// taken out (and out of every CTOC's list of children).
//
// A replaced range keeps its times as far as its new length reaches: where
// it grew, what follows moves later; where it shrank, times in the part it
// lost go to its new end, so a chapter wholly in that part is taken out and
// one that began or ended there begins or ends where the range now ends.
#include <algorithm>
#include <set>

#include "heal_engine.h"
#include "id3_frames.h"

namespace splicora::gapless {

namespace {

constexpr uint32_t kNoOffset = 0xFFFFFFFF;  // CHAP: the byte offsets are not given
constexpr size_t kChapTimes = 16;           // start, end, start offset, end offset

uint32_t be32(const uint8_t* b) {
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}
void putBe32(uint8_t* b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[i] = uint8_t(v >> (24 - 8 * i));
}

// Where gapless sample s of the source plays in the output.
int64_t moved(int64_t s, const std::vector<RemovedSpan>& removed) {
    int64_t out = s;
    for (const RemovedSpan& r : removed) {
        if (s >= r.firstSample + r.samples) {
            out += r.inserted - r.samples;
        } else if (s > r.firstSample + r.inserted) {
            out -= s - r.firstSample - r.inserted;
        }
    }
    return out;
}

// Whether [from, to] lies wholly in the samples a span takes out.
bool insideRemoved(int64_t from, int64_t to, const std::vector<RemovedSpan>& removed) {
    return std::any_of(removed.begin(), removed.end(), [&](const RemovedSpan& r) {
        return r.inserted < r.samples && from >= r.firstSample + r.inserted &&
               to <= r.firstSample + r.samples;
    });
}

}  // namespace

std::vector<uint8_t> chaptersAfterDelete(std::span<const uint8_t> tag,
                                         const std::vector<RemovedSpan>& removed, int rate) {
    const std::vector<uint8_t> same(tag.begin(), tag.end());
    const bool moves = std::any_of(removed.begin(), removed.end(),
                                   [](const RemovedSpan& r) { return r.inserted != r.samples; });
    if (!moves || rate <= 0) return same;
    auto parsed = stream::readId3v2(tag);
    if (!parsed) return same;
    const auto toSample = [&](uint32_t ms) { return int64_t(ms) * rate / 1000; };
    const auto toMs = [&](int64_t s) { return uint32_t(std::max<int64_t>(0, s * 1000 / rate)); };
    std::set<std::string> dropped;
    bool changed = false;
    std::vector<stream::Id3Frame> kept;
    for (stream::Id3Frame& f : parsed->frames) {
        if (f.id == "CHAP") {
            const auto nul = std::find(f.data.begin(), f.data.end(), 0);
            const size_t at = size_t(nul - f.data.begin()) + 1;
            if (nul == f.data.end() || at + kChapTimes > f.data.size()) return same;
            const int64_t start = toSample(be32(&f.data[at])), end = toSample(be32(&f.data[at + 4]));
            changed = true;
            if (insideRemoved(start, end, removed)) {
                dropped.insert(std::string(f.data.begin(), nul));
                continue;
            }
            putBe32(&f.data[at], toMs(moved(start, removed)));
            putBe32(&f.data[at + 4], toMs(moved(end, removed)));
            putBe32(&f.data[at + 8], kNoOffset);
            putBe32(&f.data[at + 12], kNoOffset);
        }
        kept.push_back(std::move(f));
    }
    if (!changed) return same;
    for (stream::Id3Frame& f : kept) {
        if (f.id != "CTOC" || dropped.empty()) continue;
        // Element ID, flags, entry count, the children's IDs, then sub-frames.
        const auto nul = std::find(f.data.begin(), f.data.end(), 0);
        size_t at = size_t(nul - f.data.begin()) + 1;
        if (nul == f.data.end() || at + 2 > f.data.size()) return same;
        const size_t countAt = at + 1;
        const int count = f.data[countAt];
        std::vector<uint8_t> children;
        int left = 0;
        at = countAt + 1;
        for (int i = 0; i < count; ++i) {
            const auto end = std::find(f.data.begin() + long(at), f.data.end(), 0);
            if (end == f.data.end()) return same;
            const std::string id(f.data.begin() + long(at), end);
            if (!dropped.count(id)) {
                children.insert(children.end(), f.data.begin() + long(at), end + 1);
                ++left;
            }
            at = size_t(end - f.data.begin()) + 1;
        }
        std::vector<uint8_t> data(f.data.begin(), f.data.begin() + long(countAt));
        data.push_back(uint8_t(left));
        data.insert(data.end(), children.begin(), children.end());
        data.insert(data.end(), f.data.begin() + long(at), f.data.end());
        f.data = std::move(data);
    }
    parsed->frames = std::move(kept);
    return stream::writeId3v2(*parsed);
}

}  // namespace splicora::gapless
