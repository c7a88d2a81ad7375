// Cue sheets read with libcue: the file each track names, where its INDEX 01
// starts, and its title and performer. The sheet is outside input: anything
// libcue cannot read is refused with one message, and the sheet's own words
// reach the caller as text only (the caller decides what a FILE name means).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace splicora::cuesheet {

// Cue sheet positions count in frames of 1/75 s.
inline constexpr int kFramesPerSecond = 75;

struct Track {
    std::string file;                             // the FILE it belongs to, as the sheet writes it
    int64_t start = 0;                            // INDEX 01, in 1/75 s
    std::optional<std::string> title, performer;  // the track's, or the disc's performer
};

struct Sheet {
    std::optional<std::string> title;  // the disc's
    std::vector<Track> tracks;
};

struct ParseResult {
    std::optional<Sheet> sheet;
    std::string error;  // why not, when there is no sheet
};

// Reads a cue sheet's text (a byte-order mark in front is passed over). A
// sheet without tracks, or a track without INDEX 01, is refused. libcue's
// own complaints about the text are kept off the terminal.
ParseResult parseCueSheet(std::string_view text);

}  // namespace splicora::cuesheet
