// The import's choice of seams, on long blocks, and the repacking of the
// new frames between them, with the fallbacks for the tail's borrowed bytes.
#include <algorithm>

#include "repack.h"
#include "splicer.h"
#include "texts.h"

namespace splicora::gapless {

// The seam before source frame k: long blocks in the granules on both sides,
// in the source and in the re-encode. No seam at the file's two ends.
bool Splicer::seamIsLong(int64_t k) {
    if (k <= 0 || k >= m_src.audioFrames()) return true;
    FrameHeader h;
    SideInfo before, after;
    const auto encBefore = encodedFrame(k - 1);
    const auto encAfter = encodedFrame(k);
    if (!encBefore || !encAfter || !m_src.readSideInfo(k - 1, h, before) ||
        !m_src.readSideInfo(k, h, after)) {
        return false;
    }
    return before.longBlocks(before.granules - 1) && after.longBlocks(0) &&
           encBefore->side.longBlocks(encBefore->side.granules - 1) && encAfter->side.longBlocks(0);
}

bool Splicer::sizesUpTo(int64_t T) {
    std::vector<uint8_t> bytes;
    for (int64_t k = m_first + int64_t(m_sizes.size()); k < T; ++k) {
        FrameHeader sh;
        if (!encodedBytes(k - m_offset, bytes) || !m_src.readHeader(k, sh)) return false;
        const auto h = parseHeader(bytes.data());
        const auto side = h ? parseSideInfo(*h, bytes.data(), bytes.size()) : std::nullopt;
        // The reservoir was meant to be off.
        if (!side || side->mainDataBegin != 0) return false;
        if (!m_encodedFormat) m_encodedFormat = *h;
        RepackSize size{uint16_t(side->mainDataBytes()), uint8_t(sh.bitrateIndex), sh.padding};
        if (m_growSlots) {
            // A slot too small for the frame's own data grows until it holds it.
            const int fixed = h->headerSize() + h->sideInfoSize();
            while (size.bitrateIndex < 14 &&
                   h->sizeWith(size.bitrateIndex, size.padding) - fixed < size.mainData) {
                ++size.bitrateIndex;
                size.padding = false;
            }
        }
        m_sizes.push_back(size);
    }
    return true;
}

bool Splicer::repackAt(int64_t T, int headFree, bool raise) {
    if (T <= m_first || !sizesUpTo(T)) return false;
    std::vector<uint8_t> tailBorrow;
    if (T < m_src.audioFrames()) {
        FrameHeader th;
        SideInfo ts;
        if (!m_src.readSideInfo(T, th, ts) ||
            !m_src.readBytesBefore(T, ts.mainDataBegin, tailBorrow)) {
            return false;
        }
    }
    const FrameHeader& format = *m_encodedFormat;
    const int fixed = format.headerSize() + format.sideInfoSize();
    const size_t n = size_t(T - m_first);
    RepackLayout layout =
        planRepack(format, fixed, m_sizes, n, headFree, int(tailBorrow.size()), raise);
    if (!layout.ok) return false;
    std::vector<uint8_t> headBytes;
    RepackWriter writer(layout, m_sizes, fixed, tailBorrow,
                        [&](size_t i, std::vector<uint8_t>& bytes) {
                            return encodedBytes(m_first + int64_t(i) - m_offset, bytes);
                        });
    if (!writer.headBytes(headBytes)) return false;
    m_tail = T;
    m_layout = std::move(layout);
    m_tailBorrow = std::move(tailBorrow);
    m_headBytes = std::move(headBytes);
    m_newBytes = m_layout.frameBytes;
    int64_t replaced = 0;
    for (size_t i = 0; i < n; ++i)
        replaced += format.sizeWith(m_sizes[i].bitrateIndex, m_sizes[i].padding);
    m_growth = m_newBytes - replaced;
    if (m_layout.raisedBy > 0) {
        m_fallback = Fallback::Bitrate;
    } else if (!m_headBytes.empty()) {
        m_fallback = Fallback::HeadBytes;
    }
    return true;
}

void Splicer::startAt(int64_t k) {
    if (k == m_first) return;
    m_first = k;
    m_sizes.clear();
    m_encodedFormat.reset();
}

bool Splicer::chooseAndRepack(int64_t k0, int64_t k1, const SeamRules& rules, std::string* error) {
    // With the reservoir, only frames that keep the slots' bitrates; else
    // the same samples encoded again without it.
    if (m_reservoir && m_fed) {
        if (repackAny(k0, k1, rules, false)) return true;
        if (!encodeAgainWithoutReservoir(error)) return false;
    }
    if (repackAny(k0, k1, rules, true)) return true;
    *error = std::string(texts::kNoRoom);
    return false;
}

bool Splicer::repackAny(int64_t k0, int64_t k1, const SeamRules& rules, bool raise) {
    const int64_t n = m_src.audioFrames();
    // The head seams on long blocks, nearest first; k0 when there is none.
    // More than one: a transient near the first one can leave the new
    // frames (the encoder's reservoir spent on it) no room there.
    std::vector<int64_t> heads;
    for (int64_t k = k0; k >= std::max<int64_t>(0, k0 - rules.move); --k) {
        if (seamIsLong(k)) heads.push_back(k);
    }
    if (heads.empty()) heads.push_back(k0);
    std::vector<int64_t> tails;
    for (int64_t T = k1 + 1; T <= std::min(n, k1 + 1 + rules.move); ++T) {
        if (seamIsLong(T)) tails.push_back(T);
    }
    if (tails.empty()) tails.push_back(std::min(n, k1 + 1 + rules.move));

    // The new frames' data and the first kept frame's borrowed bytes: in
    // order, another seam, the head's unused bytes (those the first replaced
    // frame borrowed), a higher bitrate for the last new frame.
    const std::pair<bool, bool> steps[] = {{false, false}, {true, false}, {false, true}};
    for (const auto& [useHead, raiseLast] : steps) {
        if (raiseLast && !raise) continue;
        for (int64_t head : heads) {
            startAt(head);
            int free = 0;
            FrameHeader h;
            SideInfo s;
            if (useHead && head > 0 && m_src.readSideInfo(head, h, s)) free = s.mainDataBegin;
            if (useHead && free == 0) continue;
            for (int64_t T : tails) {
                if (repackAt(T, free, raiseLast)) return true;
            }
        }
    }
    return false;
}

bool Splicer::chooseLayer2(int64_t k0, int64_t k1, std::string* error) {
    m_first = k0;
    m_tail = k1 + 1;
    m_newBytes = 0;
    for (int64_t k = k0; k <= k1; ++k) {
        const auto encoded = encodedFrame(k);
        FrameHeader sh;
        if (!encoded || !m_src.readHeader(k, sh)) {
            *error = std::string(texts::kLayer2Size);
            return false;
        }
        const FrameHeader& e = encoded->header;
        // Unpadded encoder frames; a padded source frame's extra byte is ancillary data.
        if (e.bitrateIndex != sh.bitrateIndex || e.padding || (sh.padding && sh.hasCrc)) {
            *error = std::string(texts::kLayer2Size);
            return false;
        }
        m_newBytes += e.size() + (sh.padding ? 1 : 0);
    }
    return true;
}

bool Splicer::writeNewFrames(analysis::ByteWriter& out, std::string* reason) {
    std::vector<uint8_t> bytes;
    const auto failed = [&] {
        if (reason && reason->empty()) *reason = m_spill->error();
        return false;
    };
    if (m_src.format().layer == 3) {
        const FrameHeader& format = *m_encodedFormat;
        RepackWriter writer(m_layout, m_sizes, format.headerSize() + format.sideInfoSize(),
                            m_tailBorrow, [&](size_t i, std::vector<uint8_t>& frame) {
                                return encodedBytes(m_first + int64_t(i) - m_offset, frame);
                            });
        for (size_t i = 0; i < m_layout.start.size(); ++i) {
            if (!writer.frame(i, bytes)) return failed();
            if (!out.write(bytes.data(), bytes.size())) return false;
        }
        return true;
    }
    for (int64_t k = m_first; k < m_tail; ++k) {
        FrameHeader sh;
        if (!encodedBytes(k - m_offset, bytes) || !m_src.readHeader(k, sh)) return failed();
        if (sh.padding) {
            setBitrateAndPadding(bytes.data(), sh.bitrateIndex, true);
            bytes.push_back(0);
        }
        if (!out.write(bytes.data(), bytes.size())) return false;
    }
    return true;
}

}  // namespace splicora::gapless
