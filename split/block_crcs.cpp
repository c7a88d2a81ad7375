#include "block_crcs.h"

#include <algorithm>
#include <span>
#include <system_error>

#include "crc16.h"

namespace splicora::split {

namespace {

// Bytes read at a time, by the thread and for the runs read again.
constexpr int64_t kChunk = int64_t{1} << 20;
static_assert(kChunk % BlockCrcs::kBlock == 0);

}  // namespace

void BlockCrcs::tableCarries() {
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

BlockCrcs::BlockCrcs(int64_t fileSize) : m_fed(true) {
    tableCarries();
    m_blocks.resize(static_cast<size_t>(std::max<int64_t>(fileSize, 0) / kBlock));
}

BlockCrcs::BlockCrcs(const analysis::ByteReader& reader) : m_twin(reader.twin()) {
    if (!m_twin) return;
    tableCarries();
    m_blocks.resize(static_cast<size_t>(m_twin->size() / kBlock));
    try {
        m_thread = std::jthread([this](std::stop_token stop) { readBlocks(stop); });
    } catch (const std::system_error&) {
        m_twin.reset();  // no thread: runs are read when asked for
    }
}

BlockCrcs::~BlockCrcs() = default;  // m_thread asks its thread to stop and joins it

void BlockCrcs::readBlocks(std::stop_token stop) {
    std::vector<uint8_t> buf(static_cast<size_t>(kChunk));
    const auto blocks = static_cast<int64_t>(m_blocks.size());
    for (int64_t b = 0; b < blocks && !stop.stop_requested();) {
        const int64_t n = std::min(kChunk / kBlock, blocks - b);
        if (!m_twin->readExact(b * kBlock + 1, buf.data(), static_cast<size_t>(n * kBlock))) {
            m_error = m_twin->error();
            m_failed.store(true);
            m_ready.store(blocks);
            m_ready.notify_all();
            return;
        }
        for (int64_t i = 0; i < n; ++i)
            m_blocks[static_cast<size_t>(b + i)] = stream::crc16Reflected(
                std::span(buf.data() + i * kBlock, static_cast<size_t>(kBlock)));
        b += n;
        m_ready.store(b);
        m_ready.notify_all();
    }
}

void BlockCrcs::take(int64_t offset, std::span<const uint8_t> bytes) {
    if (!m_fed) return;
    if (m_taken < 0) {
        // The first block begun before offset is not whole: it is left out.
        m_fedFrom = (offset + kBlock - 1) / kBlock;
        m_ready.store(m_fedFrom);
        m_taken = m_fedFrom * kBlock;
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
            m_ready.store(m_taken / kBlock);
        }
    }
}

bool BlockCrcs::waitFor(int64_t end) {
    for (int64_t ready = m_ready.load(); ready < end; ready = m_ready.load()) m_ready.wait(ready);
    return !m_failed.load();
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
                                         std::string& error) {
    const int64_t from = pos - 1, to = from + count;
    // The whole blocks inside the run: [first, end).
    const int64_t first = (from + kBlock - 1) / kBlock;
    const int64_t end = std::min(to / kBlock, static_cast<int64_t>(m_blocks.size()));
    uint16_t crc = 0;
    const bool fedBlocks = m_fed && first >= m_fedFrom && end <= m_ready.load();
    if ((!m_twin && !fedBlocks) || first >= end) {
        if (!readCrc(reader, from, to, crc, error)) return std::nullopt;
        return crc;
    }
    if (!readCrc(reader, from, first * kBlock, crc, error)) return std::nullopt;
    if (!fedBlocks && !waitFor(end)) {
        error = m_error;
        return std::nullopt;
    }
    for (int64_t b = first; b < end; ++b)
        crc = static_cast<uint16_t>(m_carryLow[crc & 0xFF] ^ m_carryHigh[crc >> 8] ^
                                    m_blocks[static_cast<size_t>(b)]);
    if (!readCrc(reader, end * kBlock, to, crc, error)) return std::nullopt;
    return crc;
}

}  // namespace splicora::split
