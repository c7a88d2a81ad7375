// The music CRC of any run of the source's bytes, without the pieces' writer
// reading the bytes itself: the reflected CRC-16 of each fixed block of the
// file is worked out from the bytes the frame walk reads anyway. That CRC is
// linear, so a run's CRC is the CRC so far carried over each whole block's
// length (a fixed linear map) and xor-ed with the block's own CRC; only the
// bytes of the part blocks at the run's two ends are read again.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "file_io.h"

namespace splicora::split {

class BlockCrcs {
  public:
    // The blocks of a file of fileSize bytes, none worked out yet.
    explicit BlockCrcs(int64_t fileSize);

    // The file's bytes from the 0-based offset on, each call taking up where
    // the one before ended (stream::ScanHooks::bytes): the blocks they cover
    // whole are worked out. Bytes that do not follow the last ones are left out.
    void take(int64_t offset, std::span<const uint8_t> bytes);

    // The reflected CRC-16 (0xA001, start 0) of count bytes from the 1-based
    // position pos; the bytes outside the blocks worked out are read through
    // reader (one of the file's readers). Nothing, with error saying why,
    // when a read failed.
    std::optional<uint16_t> crcOf(analysis::ByteReader& reader, int64_t pos, int64_t count,
                                  std::string& error) const;

    static constexpr int64_t kBlock = 2048;  // bytes

  private:
    // Continues crc over the bytes [from, to) (0-based), read through reader.
    static bool readCrc(analysis::ByteReader& reader, int64_t from, int64_t to, uint16_t& crc,
                        std::string& error);

    std::vector<uint16_t> m_blocks;  // the CRC of each whole block of the file
    // The blocks [m_from, m_ready) are worked out; m_taken is one past the
    // last byte taken (-1 before the first), m_partial the CRC of its block so far.
    int64_t m_from = 0, m_ready = 0, m_taken = -1;
    uint16_t m_partial = 0;
    uint16_t m_carryLow[256]{}, m_carryHigh[256]{};  // the block's carry, by the CRC's two bytes
};

}  // namespace splicora::split
