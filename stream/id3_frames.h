// The frames of an ID3v2.3 or 2.4 tag, read and written again: what the
// pieces of a split and the output of a deletion carry over from their
// source's tag. Pure functions over bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace splicora::stream {

struct Id3Frame {
    std::string id;                  // four characters
    std::array<uint8_t, 2> flags{};  // as the source had them
    std::vector<uint8_t> data;
};

struct Id3Tag {
    int major = 4;  // 3 or 4
    std::vector<Id3Frame> frames;
};

// The frames of an ID3v2.3 or 2.4 tag (the whole tag, header included), with
// a v2.3 tag's unsynchronisation undone and an extended header left out.
// Nothing for other versions or a tag whose frames do not fit its size.
std::optional<Id3Tag> readId3v2(std::span<const uint8_t> tag);

// The tag's bytes: header, frames, no padding.
std::vector<uint8_t> writeId3v2(const Id3Tag& tag);

}  // namespace splicora::stream
