// The text fields players show from the tags editors put around MPEG audio:
// title, artist, album and track of an ID3v2 tag (versions 2.2, 2.3, 2.4)
// and of an ID3v1 tag (1.0 and 1.1). Pure functions over the tag's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace splicora::stream {

// Text fields of a tag, as UTF-8; empty when the tag does not hold them.
struct TagFields {
    std::string title, artist, album, track;
    bool empty() const { return title.empty() && artist.empty() && album.empty() && track.empty(); }
};

// The fields of the ID3v2 tag that starts at tag[0]. tag may stop before the
// tag's end (a caller reads only its first part): frames cut off there are
// left out. Compressed or encrypted frames are left out.
TagFields id3v2Fields(std::span<const uint8_t> tag);

// The fields of a 128-byte ID3v1 tag ("TAG" ...); the track from a 1.1 tag.
TagFields id3v1Fields(std::span<const uint8_t> tag);

}  // namespace splicora::stream
