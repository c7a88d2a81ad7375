// The music CRC of any run of the source's bytes, without the pieces' writer
// reading the bytes itself: the reflected CRC-16 of each fixed block of the
// file is kept, worked out either from the bytes the frame walk reads anyway
// (take()) or by a thread of its own that reads the file once through a
// second reader. That CRC is linear, so a run's CRC is the CRC so far
// carried over each whole block's length (a fixed linear map) and xor-ed with
// the block's own CRC; only the bytes of the part blocks at the run's two
// ends are read again.
#pragma once

#include <atomic>
#include <memory>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "file_io.h"

namespace splicora::split {

class BlockCrcs {
  public:
    // Blocks of a file of fileSize bytes, worked out from what take() is given.
    explicit BlockCrcs(int64_t fileSize);
    // Starts reading reader's twin on a thread of its own. A reader without a
    // twin (or no thread to be had) starts nothing: every run is then read
    // when its CRC is asked for.
    explicit BlockCrcs(const analysis::ByteReader& reader);
    ~BlockCrcs();  // stops the thread and waits for it
    BlockCrcs(const BlockCrcs&) = delete;
    BlockCrcs& operator=(const BlockCrcs&) = delete;

    // The file's bytes from the 0-based offset on, each call taking up where
    // the one before ended (stream::ScanHooks::bytes): the blocks they cover
    // whole are worked out. Bytes that do not follow the last ones are left out.
    void take(int64_t offset, std::span<const uint8_t> bytes);

    // The reflected CRC-16 (0xA001, start 0) of count bytes from the 1-based
    // position pos, the bytes outside whole blocks read through reader (one
    // of the file's readers, the caller's own); waits for the thread where it
    // has not got that far, and reads the blocks take() was not given.
    // Nothing, with error saying why, when a read failed.
    std::optional<uint16_t> crcOf(analysis::ByteReader& reader, int64_t pos, int64_t count,
                                  std::string& error);

    static constexpr int64_t kBlock = 2048;  // bytes

  private:
    void tableCarries();
    void readBlocks(std::stop_token stop);
    // Continues crc over the bytes [from, to) (0-based), read through reader.
    static bool readCrc(analysis::ByteReader& reader, int64_t from, int64_t to, uint16_t& crc,
                        std::string& error);
    // Waits until the thread has the blocks below end, or failed; false then.
    bool waitFor(int64_t end);

    std::unique_ptr<analysis::ByteReader> m_twin;
    std::vector<uint16_t> m_blocks;        // the CRC of each whole block of the file
    std::atomic<int64_t> m_ready{0};       // blocks done; all of them once the thread failed
    // Fed by take(): the blocks [m_fedFrom, m_ready) are done; m_taken is
    // one past the last byte taken, m_partial the CRC of its block so far.
    bool m_fed = false;
    int64_t m_fedFrom = 0, m_taken = -1;
    uint16_t m_partial = 0;
    std::atomic<bool> m_failed{false};     // the thread's read failed: m_error says why
    std::string m_error;
    uint16_t m_carryLow[256]{}, m_carryHigh[256]{};  // the block's carry, by the CRC's two bytes
    std::jthread m_thread;                 // last: stopped and joined before the rest goes
};

}  // namespace splicora::split
