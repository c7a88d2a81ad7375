/*
 * Plans where each new Layer III frame's main data sits, then builds the frames one at a time.
 * planRepack works from sizes alone: it lays out payload positions at the source frame sizes and
 * checks an earliest placement for fit and spare bytes, raising the last frame's bitrate index
 * step by step when allowed. It then moves every frame's data as late as it can go. RepackWriter
 * turns that layout into bytes: headBytes comes first, then frame(i) in rising order, each payload
 * filled from a forward-only cache of encoder frames. repack runs both over frames held in memory.
 */
#include "repack.h"

#include <algorithm>

namespace splicora::gapless {

namespace {

// Bitrate index 15 is not a valid bitrate in an MPEG header, so raising stops at this value.
constexpr int kHighestBitrateIndex = 14;

}  // namespace

RepackLayout planRepack(const FrameHeader& header, int fixed, const std::vector<RepackSize>& sizes,
                        size_t n, int headFree, int need, bool raise) {
    RepackLayout res;
    // When n is zero or larger than sizes, the result keeps ok false.
    if (n == 0 || n > sizes.size()) return res;
    const int reach = header.maxMainDataBegin();
    // The payload bytes a frame holds at the given bitrate index: its full size minus the header
    // and side information.
    const auto capacity = [&](size_t i, int bitrate) {
        return header.sizeWith(bitrate, sizes[i].padding) - fixed;
    };
    std::vector<int32_t>& payload = res.payload;
    std::vector<int32_t>& start = res.start;
    payload.assign(n + 1, 0);
    start.assign(n, 0);
    // payload[i] is where frame i's payload starts in the stream. Every frame but the last keeps
    // its source size, so these starts are fixed before the loop.
    for (size_t i = 0; i + 1 < n; ++i)
        payload[i + 1] = payload[i] + capacity(i, sizes[i].bitrateIndex);
    int lastBitrate = sizes[n - 1].bitrateIndex;
    // Each pass recomputes only the stream end, because only the last frame's bitrate can change.
    for (;;) {
        payload[n] = payload[n - 1] + capacity(n - 1, lastBitrate);
        // Earliest placement: each frame's data as soon after the previous
        // one's as the reach allows; it must end within its own frame.
        bool fits = true;
        int end = -headFree;
        for (size_t i = 0; i < n && fits; ++i) {
            start[i] = std::max(end, payload[i] - reach);
            end = start[i] + sizes[i].mainData;
            fits = end <= payload[i + 1];
        }
        // slack of -1 marks a placement that does not fit.
        res.slack = fits ? payload[n] - end : -1;
        if (fits && res.slack >= need) break;
        // Raising only adds bytes at the end. A placement that does not fit fails at once, and so
        // does slack short of need when raising is off or the index is already at its highest.
        if (!fits || !raise || lastBitrate >= kHighestBitrateIndex) return res;
        ++lastBitrate;
        ++res.raisedBy;
    }
    // Latest placement: from the borrowed bytes backwards, each frame's data
    // as late as it can end, keeping main_data_begin small.
    int limit = payload[n] - need;
    // By induction from the end, each start here is no earlier than in the earliest placement, so
    // it stays within reach and start[0] stays at or above -headFree. The min with payload[i]
    // keeps main_data_begin from going negative. Example: payload {0,100,200}, mainData {110,60},
    // need 15, headFree 20. The earliest starts are -20 and 90, giving slack 50. Here limit is
    // 185, so start[1] = min(100, 125) = 100 and start[0] = min(0, -10) = -10, which makes
    // headUsed 10.
    for (size_t i = n; i-- > 0;) {
        start[i] = std::min(payload[i], limit - int(sizes[i].mainData));
        limit = start[i];
    }
    res.headUsed = std::max(0, -start[0]);
    res.need = need;
    // frameBytes is the payload bytes plus the fixed header and side information of each frame.
    res.frameBytes = int64_t(payload[n]) + int64_t(n) * fixed;
    res.ok = true;
    return res;
}

RepackWriter::RepackWriter(const RepackLayout& layout, const std::vector<RepackSize>& sizes,
                           int fixed, std::vector<uint8_t> tailBorrow, EncodedBytes encoded)
    : m_layout(layout),
      m_sizes(sizes),
      m_fixed(fixed),
      m_tailBorrow(std::move(tailBorrow)),
      m_encoded(std::move(encoded)) {}

const std::vector<uint8_t>* RepackWriter::encodedFrame(size_t m) {
    if (m < m_cacheFirst) return nullptr;  // dropped: frames are asked for in order
    // Encoder frames are read forward up to m and kept. References to deque elements stay valid
    // while other elements are added or removed at its ends.
    while (m_cacheFirst + m_cache.size() <= m) {
        m_cache.emplace_back();
        if (!m_encoded(m_cacheFirst + m_cache.size() - 1, m_cache.back())) return nullptr;
    }
    return &m_cache[m - m_cacheFirst];
}

bool RepackWriter::fill(int32_t from, int32_t to, uint8_t* out) {
    // Bytes covered by neither a frame's data nor the tail stay zero.
    std::fill(out, out + (to - from), uint8_t{0});
    const size_t n = m_layout.start.size();
    const auto dataEnd = [&](size_t m) { return m_layout.start[m] + int32_t(m_sizes[m].mainData); };
    // Frames whose data lies wholly before from are done with.
    while (m_cursor < n && dataEnd(m_cursor) <= from) ++m_cursor;
    // The cache keeps them while their frame is still to be made.
    const size_t keep = std::min(m_cursor, m_nextFrame);
    while (m_cacheFirst < keep && !m_cache.empty()) {
        m_cache.pop_front();
        ++m_cacheFirst;
    }
    // Once the cache is empty, its first index can jump past frames that were never read.
    m_cacheFirst = std::max(m_cacheFirst, keep);
    for (size_t m = m_cursor; m < n && m_layout.start[m] < to; ++m) {
        // Frame m's data spans [start, dataEnd); the part of it inside [from, to) is copied from
        // its encoder bytes, after their fixed header and side information.
        const int32_t a = std::max(from, m_layout.start[m]), b = std::min(to, dataEnd(m));
        if (a >= b) continue;
        const std::vector<uint8_t>* bytes = encodedFrame(m);
        if (!bytes || bytes->size() < size_t(m_fixed + m_sizes[m].mainData)) return false;
        std::copy_n(bytes->begin() + (m_fixed + a - m_layout.start[m]), b - a, out + (a - from));
    }
    // The tail's borrowed bytes end the stream.
    const int32_t streamEnd = m_layout.payload.back();
    // The tail's borrowed bytes take the last need bytes before the stream's end.
    const int32_t a = std::max(from, streamEnd - m_layout.need), b = std::min(to, streamEnd);
    if (a < b) {
        std::copy_n(m_tailBorrow.begin() + (a - (streamEnd - m_layout.need)), b - a,
                    out + (a - from));
    }
    return true;
}

bool RepackWriter::headBytes(std::vector<uint8_t>& out) {
    out.assign(size_t(m_layout.headUsed), 0);
    // An empty head needs no fill. Otherwise this call must come before frame(0), because fill
    // only moves forward.
    return out.empty() || fill(-m_layout.headUsed, 0, out.data());
}

bool RepackWriter::frame(size_t i, std::vector<uint8_t>& out) {
    // Set before anything is read, so that fill does not drop frame i's cached bytes, which
    // encoded points into.
    m_nextFrame = i;
    const std::vector<uint8_t>* encoded = encodedFrame(i);
    if (!encoded || encoded->size() < size_t(m_fixed)) return false;
    const auto header = parseHeader(encoded->data());
    if (!header) return false;
    const int32_t from = m_layout.payload[i], to = m_layout.payload[i + 1];
    out.assign(encoded->begin(), encoded->begin() + m_fixed);
    const bool last = i + 1 == m_layout.start.size();
    // Only the last frame takes the raised bitrate index.
    setBitrateAndPadding(out.data(), m_sizes[i].bitrateIndex + (last ? m_layout.raisedBy : 0),
                         m_sizes[i].padding);
    // main_data_begin counts back from this frame's payload to its data. The CRC is recomputed
    // after the header fields have changed.
    setMainDataBegin(*header, out.data(), from - m_layout.start[i]);
    updateLayer3Crc(*header, out.data());
    out.resize(size_t(m_fixed + (to - from)));
    if (!fill(from, to, out.data() + m_fixed)) return false;
    m_nextFrame = i + 1;
    return true;
}

RepackResult repack(const RepackRequest& req) {
    RepackResult res;
    const size_t n = req.frames.size();
    if (n == 0) return res;
    // All frames are taken to share frame 0's length of header and side information.
    const int fixed = int(req.frames[0].headerAndSideInfo.size());
    std::vector<RepackSize> sizes;
    for (const RepackFrame& f : req.frames) {
        sizes.push_back({uint16_t(f.mainData.size()), uint8_t(f.bitrateIndex), f.padding});
    }
    const RepackLayout layout = planRepack(req.frames[0].header, fixed, sizes, n, req.headFree,
                                           int(req.tailBorrow.size()), req.raiseBitrate);
    // The slack is reported even when the layout fails.
    res.slack = layout.slack;
    if (!layout.ok) return res;
    RepackWriter writer(
        layout, sizes, fixed, req.tailBorrow, [&](size_t i, std::vector<uint8_t>& bytes) {
            bytes = req.frames[i].headerAndSideInfo;
            bytes.insert(bytes.end(), req.frames[i].mainData.begin(), req.frames[i].mainData.end());
            return true;
        });
    if (!writer.headBytes(res.headBytes)) return res;
    std::vector<uint8_t> frame;
    for (size_t i = 0; i < n; ++i) {
        if (!writer.frame(i, frame)) return res;
        res.frames.insert(res.frames.end(), frame.begin(), frame.end());
    }
    res.raisedBy = layout.raisedBy;
    res.ok = true;
    return res;
}

}  // namespace splicora::gapless
