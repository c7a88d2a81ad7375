// The reflected CRC-16's two ways, for crc16.cpp: sixteen table look-ups a
// step, and, where the processor multiplies without carries, 64 bytes a step
// folded in with that multiply and the rest by the tables.
#pragma once

#include <cstdint>
#include <span>

namespace splicora::stream::detail {

uint16_t crc16ReflectedByTables(std::span<const uint8_t> bytes, uint16_t crc);

// Whether crc16ReflectedFolded can run on this processor.
bool canFold();
// The same value as crc16ReflectedByTables; bytes holds at least 64 bytes.
uint16_t crc16ReflectedFolded(std::span<const uint8_t> bytes, uint16_t crc);

}  // namespace splicora::stream::detail
