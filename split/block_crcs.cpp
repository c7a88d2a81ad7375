#include "block_crcs.h"

#include <algorithm>
#include <span>

#include "crc16.h"

namespace splicora::split {

namespace {

// Bytes read at a time for the runs read again.
constexpr int64_t kChunk = int64_t{1} << 20;

}  // namespace

BlockCrcs::BlockCrcs(int64_t fileSize)
    : m_blocks(static_cast<size_t>(std::max<int64_t>(fileSize, 0) / kBlock)) {
    // The carry of a CRC c over a block of zero bytes is linear in c: the
    // xor of the carries of its set bits, tabled for each of its two bytes.
    const std::vector<uint8_t> zeros(static_cast<size_t>(kBlock), 0);
    uint16_t bit[16];
    for (int i = 0; i < 16; ++i)
        bit[i] = stream::crc16Reflected(zeros, static_cast<uint16_t>(1u << i));
    for (int v = 0; v < 256; ++v) {
        for (int i = 0; i < 8; ++i) {
            if (v & (1 << i)) {
                m_carryLow[v] ^= bit[i];
                m_carryHigh[v] ^= bit[i + 8];
            }
        }
    }
}

void BlockCrcs::take(int64_t offset, std::span<const uint8_t> bytes) {
    if (m_taken < 0) {
        // The first block begun before offset is not whole: it is left out.
        m_from = m_ready = (offset + kBlock - 1) / kBlock;
        m_taken = m_from * kBlock;
    }
    if (offset > m_taken || offset + static_cast<int64_t>(bytes.size()) <= m_taken) return;
    const auto blocks = static_cast<int64_t>(m_blocks.size());
    for (size_t i = size_t(m_taken - offset); i < bytes.size();) {
        const int64_t inBlock = m_taken % kBlock;
        const auto n =
            static_cast<size_t>(std::min<int64_t>(kBlock - inBlock, int64_t(bytes.size() - i)));
        m_partial = stream::crc16Reflected(bytes.subspan(i, n), inBlock == 0 ? 0 : m_partial);
        i += n;
        m_taken += static_cast<int64_t>(n);
        if (m_taken % kBlock == 0 && m_taken / kBlock <= blocks) {
            m_blocks[static_cast<size_t>(m_taken / kBlock - 1)] = m_partial;
            m_ready = m_taken / kBlock;
        }
    }
}

bool BlockCrcs::readCrc(analysis::ByteReader& reader, int64_t from, int64_t to, uint16_t& crc,
                        std::string& error) {
    std::vector<uint8_t> buf(static_cast<size_t>(std::min(kChunk, std::max<int64_t>(to - from, 0))));
    for (int64_t at = from; at < to;) {
        const auto n = static_cast<size_t>(std::min<int64_t>(to - at, kChunk));
        if (!reader.readExact(at + 1, buf.data(), n)) {
            error = reader.error();
            return false;
        }
        crc = stream::crc16Reflected(std::span(buf.data(), n), crc);
        at += static_cast<int64_t>(n);
    }
    return true;
}

std::optional<uint16_t> BlockCrcs::crcOf(analysis::ByteReader& reader, int64_t pos, int64_t count,
                                         std::string& error) const {
    const int64_t from = pos - 1, to = from + count;
    // The whole blocks inside the run: [first, end).
    const int64_t first = (from + kBlock - 1) / kBlock;
    const int64_t end = to / kBlock;
    uint16_t crc = 0;
    if (first >= end || first < m_from || end > m_ready) {
        if (!readCrc(reader, from, to, crc, error)) return std::nullopt;
        return crc;
    }
    if (!readCrc(reader, from, first * kBlock, crc, error)) return std::nullopt;
    for (int64_t b = first; b < end; ++b)
        crc = static_cast<uint16_t>(m_carryLow[crc & 0xFF] ^ m_carryHigh[crc >> 8] ^
                                    m_blocks[static_cast<size_t>(b)]);
    if (!readCrc(reader, end * kBlock, to, crc, error)) return std::nullopt;
    return crc;
}

}  // namespace splicora::split
