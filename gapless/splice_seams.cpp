// The import's choice of seams, on long blocks, and the repacking of the
// new frames between them, with the fallbacks for the tail's borrowed bytes.
#include <algorithm>

#include "repack.h"
#include "splicer.h"
#include "texts.h"

namespace splicora::gapless {

const EncodedFrame* Splicer::encodedFrame(int64_t k) const {
    const int64_t j = k - m_offset;
    return j >= 0 && j < int64_t(m_frames.size()) ? &m_frames[size_t(j)] : nullptr;
}

// The seam before source frame k: long blocks in the granules on both sides,
// in the source and in the re-encode. No seam at the file's two ends.
bool Splicer::seamIsLong(int64_t k) {
    if (k <= 0 || k >= m_src.audioFrames()) return true;
    FrameHeader h;
    SideInfo before, after;
    const EncodedFrame* encBefore = encodedFrame(k - 1);
    const EncodedFrame* encAfter = encodedFrame(k);
    if (!encBefore || !encAfter || !m_src.readSideInfo(k - 1, h, before) ||
        !m_src.readSideInfo(k, h, after)) {
        return false;
    }
    return before.longBlocks(before.granules - 1) && after.longBlocks(0) &&
           encBefore->side.longBlocks(encBefore->side.granules - 1) && encAfter->side.longBlocks(0);
}

bool Splicer::repackAt(int64_t T, int headFree, bool raise) {
    RepackRequest req;
    req.headFree = headFree;
    req.raiseBitrate = raise;
    for (int64_t k = m_first; k < T; ++k) {
        const EncodedFrame* encoded = encodedFrame(k);
        if (!encoded) return false;
        const EncodedFrame& e = *encoded;
        if (e.side.mainDataBegin != 0) return false;  // the reservoir was meant to be off
        FrameHeader sh;
        SideInfo ss;
        if (!m_src.readSideInfo(k, sh, ss)) return false;
        RepackFrame f;
        const uint8_t* p = &m_encoded[e.offset];
        const size_t fixed = size_t(e.header.headerSize() + e.header.sideInfoSize());
        f.headerAndSideInfo.assign(p, p + fixed);
        f.mainData.assign(p + fixed, p + fixed + size_t(e.side.mainDataBytes()));
        f.header = e.header;
        f.bitrateIndex = sh.bitrateIndex;
        f.padding = sh.padding;
        req.frames.push_back(std::move(f));
    }
    if (T < m_src.audioFrames()) {
        FrameHeader th;
        SideInfo ts;
        if (!m_src.readSideInfo(T, th, ts) ||
            !m_src.readBytesBefore(T, ts.mainDataBegin, req.tailBorrow)) {
            return false;
        }
    }
    const RepackResult r = repack(req);
    if (!r.ok) return false;
    m_tail = T;
    m_newFrames = r.frames;
    m_headBytes = r.headBytes;
    int64_t replaced = 0;
    for (const RepackFrame& f : req.frames)
        replaced += f.header.sizeWith(f.bitrateIndex, f.padding);
    m_growth = int64_t(m_newFrames.size()) - replaced;
    if (r.raisedBy > 0) {
        m_fallback = Fallback::Bitrate;
    } else if (!m_headBytes.empty()) {
        m_fallback = Fallback::HeadBytes;
    }
    return true;
}

bool Splicer::chooseAndRepack(int64_t k0, int64_t k1, const SeamRules& rules, std::string* error) {
    const int64_t n = m_src.audioFrames();
    m_first = k0;
    for (int64_t k = k0; k >= std::max<int64_t>(0, k0 - rules.move); --k) {
        if (seamIsLong(k)) {
            m_first = k;
            break;
        }
    }
    std::vector<int64_t> tails;
    for (int64_t T = k1 + 1; T <= std::min(n, k1 + 1 + rules.move); ++T) {
        if (seamIsLong(T)) tails.push_back(T);
    }
    if (tails.empty()) tails.push_back(std::min(n, k1 + 1 + rules.move));

    // The first kept frame's borrowed bytes: in order, a later tail seam, the
    // head's unused bytes, a higher bitrate for the last new frame.
    int headFree = 0;
    if (m_first > 0) {
        FrameHeader h;
        SideInfo s;
        if (m_src.readSideInfo(m_first, h, s)) headFree = s.mainDataBegin;
    }
    const std::pair<int, bool> steps[] = {{0, false}, {headFree, false}, {0, true}};
    for (const auto& [free, raise] : steps) {
        for (int64_t T : tails) {
            if (repackAt(T, free, raise)) return true;
        }
    }
    *error = std::string(texts::kNoRoom);
    return false;
}

bool Splicer::chooseLayer2(int64_t k0, int64_t k1, std::string* error) {
    m_first = k0;
    m_tail = k1 + 1;
    for (int64_t k = k0; k <= k1; ++k) {
        const EncodedFrame* encoded = encodedFrame(k);
        std::vector<uint8_t> bytes;
        FrameHeader sh;
        if (!encoded || !m_src.readFrame(k, bytes, sh)) {
            *error = std::string(texts::kLayer2Size);
            return false;
        }
        const EncodedFrame& e = *encoded;
        // Unpadded encoder frames; a padded source frame's extra byte is ancillary data.
        if (e.header.bitrateIndex != sh.bitrateIndex || e.header.padding ||
            (sh.padding && sh.hasCrc)) {
            *error = std::string(texts::kLayer2Size);
            return false;
        }
        const size_t at = m_newFrames.size();
        m_newFrames.insert(m_newFrames.end(), m_encoded.begin() + std::ptrdiff_t(e.offset),
                           m_encoded.begin() + std::ptrdiff_t(e.offset) + e.header.size());
        if (sh.padding) {
            setBitrateAndPadding(&m_newFrames[at], sh.bitrateIndex, true);
            m_newFrames.push_back(0);
        }
    }
    return true;
}

}  // namespace splicora::gapless
