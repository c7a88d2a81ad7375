// The tags each piece carries: the source's ID3v2 tag with the piece's track
// number (TRCK n/N) and, from a cue sheet, its title (TIT2) and performer
// (TPE1); a trailing ID3v1 tag likewise. Pure functions over bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "id3_frames.h"

namespace splicora::split {

using stream::Id3Frame;
using stream::Id3Tag;
using stream::readId3v2;
using stream::writeId3v2;

// Replaces the text frame id (or adds it) with text, UTF-8: in v2.4 as
// UTF-8, in v2.3 as ISO-8859-1 when every character fits, else UTF-16.
void setTextFrame(Id3Tag& tag, const std::string& id, const std::string& text);

// What a piece's tags say of it.
struct PieceText {
    int track = 1, tracks = 1;
    std::optional<std::string> title, performer;  // UTF-8, from a cue sheet
};

// The piece's ID3v2 tag: the source's frames (or none) with TRCK, TIT2, TPE1 set.
std::vector<uint8_t> pieceId3v2(const std::optional<Id3Tag>& source, const PieceText& text);

// The piece's ID3v1 tag: the source's with the track number (ID3v1.1: byte
// 126 is 0, byte 127 the track) and the title and artist from text, in
// ISO-8859-1 ('?' for what it lacks), cut to 30 bytes.
std::array<uint8_t, 128> pieceId3v1(const std::array<uint8_t, 128>& source, const PieceText& text);

}  // namespace splicora::split
