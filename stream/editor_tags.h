// Tags editors put around the audio of an MPEG file: an ID3v2 tag in front,
// and at the end ID3v1 ("TAG", 128 bytes), APEv2 (an "APETAGEX" footer),
// Lyrics3 (v1 "LYRICSEND", v2 "LYRICS200") and appended ID3v2 ("3DI" footer).
// Pure functions over bytes; the caller reads the bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "id3v2.h"

namespace splicora::stream {

// The leading ID3v2 tag is the analysis's: kId3v2HeaderLength bytes tell its length.
using analysis::id3v2Length;
using analysis::kId3v2HeaderLength;

// An ID3v1 tag: "TAG" and 125 bytes of fields.
inline constexpr int64_t kId3v1Length = 128;

// Bytes a caller should hand to trailingTag: enough for the longest tag
// recognised by its last bytes.
inline constexpr size_t kTrailingWindow = 128 + 5100 + 20;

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

}  // namespace splicora::stream
