// Tags editors put around the audio of an MPEG file: an ID3v2 tag in front,
// and at the end ID3v1 ("TAG", 128 bytes), APEv2 (an "APETAGEX" footer),
// Lyrics3 (v1 "LYRICSEND", v2 "LYRICS200") and appended ID3v2 ("3DI" footer).
// Pure functions over bytes; the caller reads the bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace splicora::cutsplice {

// Bytes a caller should hand to the functions below: enough for an ID3v2
// header, and at the end for the longest tag recognised by its last bytes.
inline constexpr size_t kId3v2HeaderLength = 10;
inline constexpr size_t kTrailingWindow = 128 + 5100 + 20;

// Total length of an ID3v2 tag starting at bytes[0] (header, syncsafe size
// and footer when flagged), or nothing when bytes do not start one.
std::optional<int64_t> id3v2Length(std::span<const uint8_t> bytes);

enum class TrailingKind { Id3v1, Apev2, Lyrics3, Id3v2Footer };

struct TrailingTag {
    TrailingKind kind;
    int64_t length = 0;  // bytes, counted back from the end
};

// The tag that ends exactly where tail ends. tail holds the last bytes before
// that end (at most kTrailingWindow are looked at); available is how many
// bytes there are in all before that end, so a length that runs past the
// start of the data is refused. Call again with the end moved back by the
// length to find the tag before it.
std::optional<TrailingTag> trailingTag(std::span<const uint8_t> tail, int64_t available);

}  // namespace splicora::cutsplice
