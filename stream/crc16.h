// The two CRC-16s of MPEG audio files: the reflected one (polynomial 0xA001,
// start 0) that encoders use for the music and tag checksums of their
// metadata frame, and the frame CRC (polynomial 0x8005, start 0xFFFF, most
// significant bit first) that protects a frame's header and side information.
#pragma once

#include <cstdint>
#include <span>

namespace splicora::stream {

// Continues a reflected CRC-16 (0xA001) over bytes; start with 0. Feeding a
// stream in pieces gives the same value as feeding it at once.
uint16_t crc16Reflected(std::span<const uint8_t> bytes, uint16_t crc = 0);

// Continues the frame CRC (0x8005, MSB first) over bytes; start with 0xFFFF.
uint16_t crc16Frame(std::span<const uint8_t> bytes, uint16_t crc = 0xFFFF);

}  // namespace splicora::stream
