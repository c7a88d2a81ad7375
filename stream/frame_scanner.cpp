/*
 * Splits MPEG audio that arrives in chunks into frames. feed() alternates between two steps: it
 * hands the rest of the current frame to the Sink, then looks for the next four-byte header, which
 * may straddle two chunks through a carry of up to three bytes. restart() clears the position, the
 * pending frame and the carry. It keeps the skipped count and the first header, which accepts()
 * uses to lock the kind.
 */
#include "frame_scanner.h"

#include <algorithm>
#include <array>

namespace splicora::stream {

bool sameKind(const FrameHeader& a, const FrameHeader& b) {
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate;
}

void FrameScanner::restart(int64_t base) {
    m_base = base;
    m_fed = 0;
    m_inFrame = 0;
    m_carryLength = 0;
}

bool FrameScanner::accepts(const FrameHeader& h) const {
    return !m_options.lockKind || !m_first || sameKind(*m_first, h);
}

void FrameScanner::feed(std::span<const uint8_t> bytes, Sink& sink) {
    size_t i = 0;
    while (i < bytes.size()) {
        if (m_inFrame > 0) {
            const auto n = static_cast<size_t>(std::min<int64_t>(m_inFrame, bytes.size() - i));
            sink.frameBytes(bytes.subspan(i, n));
            m_inFrame -= static_cast<int64_t>(n);
            i += n;
            continue;
        }
        // A header may start in the carry of the previous chunk.
        std::array<uint8_t, 4> h{};
        int have = 0;
        for (int c = 0; c < m_carryLength && have < 4; ++c) h[have++] = m_carry[c];
        for (size_t j = i; j < bytes.size() && have < 4; ++j) h[have++] = bytes[j];
        if (have < 4) {
            // Too few bytes left in this chunk: carry them to the next.
            for (size_t j = i; j < bytes.size(); ++j) m_carry[m_carryLength++] = bytes[j];
            break;
        }
        // The header's first byte lies m_carryLength bytes before i. With base 1000, 50 bytes fed
        // earlier, i at 0 and 2 carried bytes, the frame starts at 1048.
        const int64_t at = m_base + m_fed + static_cast<int64_t>(i) - m_carryLength;
        const auto header = m_headers.parse(h);
        if (!header || !accepts(*header)) {
            // Step over one byte: from the carry first, else from the chunk.
            if (m_carryLength > 0) {
                std::copy(m_carry + 1, m_carry + m_carryLength, m_carry);
                --m_carryLength;
            } else {
                ++i;
            }
            ++m_skipped;
            continue;
        }
        if (!m_first) m_first = header;
        sink.frameStarts(at, *header);
        m_inFrame = header->length;
        // The carried bytes are the start of the header and go to the sink first. The header's
        // remaining bytes follow through the m_inFrame branch on the next pass.
        if (m_carryLength > 0) {
            sink.frameBytes(std::span<const uint8_t>(m_carry, static_cast<size_t>(m_carryLength)));
            m_inFrame -= m_carryLength;
            m_carryLength = 0;
        }
    }
    m_fed += static_cast<int64_t>(bytes.size());
}

}  // namespace splicora::stream
