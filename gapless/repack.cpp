#include "repack.h"

#include <algorithm>

namespace splicora::gapless {

namespace {

constexpr int kHighestBitrateIndex = 14;

}  // namespace

RepackResult repack(const RepackRequest& req) {
    RepackResult res;
    const size_t n = req.frames.size();
    if (n == 0) return res;
    const int reach = req.frames[0].header.maxMainDataBegin();
    const int need = int(req.tailBorrow.size());
    std::vector<int> bitrate(n);
    for (size_t i = 0; i < n; ++i) bitrate[i] = req.frames[i].bitrateIndex;

    // Positions count in the new frames' main-data stream: 0 is the first
    // new frame's first payload byte; negative positions are the head's free bytes.
    std::vector<int> capacity(n), payload(n + 1), start(n);
    for (;;) {
        payload[0] = 0;
        for (size_t i = 0; i < n; ++i) {
            const RepackFrame& f = req.frames[i];
            capacity[i] =
                f.header.sizeWith(bitrate[i], f.padding) - int(f.headerAndSideInfo.size());
            payload[i + 1] = payload[i] + capacity[i];
        }
        // Earliest placement: each frame's data as soon after the previous
        // one's as the reach allows; it must end within its own frame.
        bool fits = true;
        int end = -req.headFree;
        for (size_t i = 0; i < n && fits; ++i) {
            start[i] = std::max(end, payload[i] - reach);
            end = start[i] + int(req.frames[i].mainData.size());
            fits = end <= payload[i + 1];
        }
        res.slack = fits ? payload[n] - end : -1;
        if (fits && res.slack >= need) break;
        if (!fits || !req.raiseBitrate || bitrate[n - 1] >= kHighestBitrateIndex) return res;
        ++bitrate[n - 1];
        ++res.raisedBy;
    }
    // Latest placement: from the borrowed bytes backwards, each frame's data
    // as late as it can end, keeping main_data_begin small.
    int limit = payload[n] - need;
    for (size_t i = n; i-- > 0;) {
        start[i] = std::min(payload[i], limit - int(req.frames[i].mainData.size()));
        limit = start[i];
    }

    const int headUsed = std::max(0, -start[0]);
    std::vector<uint8_t> stream(size_t(headUsed + payload[n]), 0);
    for (size_t i = 0; i < n; ++i) {
        std::copy(req.frames[i].mainData.begin(), req.frames[i].mainData.end(),
                  stream.begin() + headUsed + start[i]);
    }
    std::copy(req.tailBorrow.begin(), req.tailBorrow.end(), stream.end() - need);
    res.headBytes.assign(stream.begin(), stream.begin() + headUsed);
    for (size_t i = 0; i < n; ++i) {
        const RepackFrame& f = req.frames[i];
        std::vector<uint8_t> head = f.headerAndSideInfo;
        setBitrateAndPadding(head.data(), bitrate[i], f.padding);
        setMainDataBegin(f.header, head.data(), payload[i] - start[i]);
        updateLayer3Crc(f.header, head.data());
        res.frames.insert(res.frames.end(), head.begin(), head.end());
        const auto from = stream.begin() + headUsed + payload[i];
        res.frames.insert(res.frames.end(), from, from + capacity[i]);
    }
    res.ok = true;
    return res;
}

}  // namespace splicora::gapless
