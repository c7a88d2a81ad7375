// The ten bytes that frame an ID3v2 tag: the header in front ("ID3") and the
// footer a tag appended at the end of a file carries ("3DI"). Both hold the
// tag's size in four seven-bit ("syncsafe") bytes, most significant first.
// Pure functions over bytes; the caller reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace splicora::analysis {

inline constexpr size_t kId3v2HeaderLength = 10;

// Total length of an ID3v2 tag starting at bytes[0] (header, syncsafe size
// and footer when flagged), or nothing when bytes do not start one: "ID3", a
// version byte and a revision byte (neither 0xFF), flags, syncsafe size.
std::optional<int64_t> id3v2Length(std::span<const uint8_t> bytes);

// Total length (header, size and footer) of the ID3v2 tag whose footer is the
// first ten of bytes, or nothing when they are no footer.
std::optional<int64_t> id3v2LengthFromFooter(std::span<const uint8_t> bytes);

}  // namespace splicora::analysis
