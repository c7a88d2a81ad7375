// The cut record: the small value-per-line file written beside a cut that
// remembers the source and the byte positions the cut covers, so an edited
// cut can later be written back without analysing the source again.
// Lines: source path, extension (last 3 characters of the source path),
// start_pos, end_pos, last_frame_len, and optionally a sixth: the CRC-32
// (crc32.h) of the source's bytes in the cut's range, as a whole number in
// decimal like the others (" 3735928559 "). Records of older versions end
// after the fifth line and are taken without the check.
//
// The cut covers source positions start_pos .. end_pos + last_frame_len - 1,
// and the tail behind it begins at end_pos + last_frame_len. last_frame_len is
// the length used for the end frame: up to the next frame's first byte, or
// the file's last-frame region when the end frame is the last frame
// (endFrameLength). Records written before held the last-frame length
// whatever the end frame; they find their tail by the same sum.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "file_io.h"

namespace splicora::cutsplice {

struct CutRecord {
    std::string sourcePath;
    std::string extension;
    int32_t startPos = 0;
    int32_t endPos = 0;
    int32_t lastFrameLen = 0;
    std::optional<uint32_t> rangeCrc;  // the sixth line, when there is one
};

// The length of the range's end frame (1-based number endFrame in the frame
// index): up to the next frame's first byte, or lastFrameLen (the file's
// last-frame region) when it is the last frame. Outside the index: lastFrameLen.
int32_t endFrameLength(const std::vector<int32_t>& frameIndex, int32_t endFrame,
                       int32_t lastFrameLen);

// Why a source's name cannot give the names of the outputs made from it,
// in words the user sees; empty when it can. Every output name replaces the
// last 4 characters of the source path, so the file name (after the last
// "/") must end in "." and a three-character extension; otherwise (a name
// of "mp3") the outputs would land beside the source's folder.
std::string sourceNameFault(const std::string& sourcePath);

// All but the last 4 characters of the source path, "-(", start, "-", end, ").ini".
std::string cutRecordPath(const std::string& sourcePath, int32_t startFrame, int32_t endFrame);
// All but the last 4 characters, "-(", start, "-", end, ").", then the last 3 characters.
std::string cutFilePath(const std::string& sourcePath, int32_t startFrame, int32_t endFrame);
// Where a write-back from the record goes: all but the last 4 characters of
// the source path, "-rep.", the record's extension.
std::string replaceOutputPath(const CutRecord& r);

// Why a record is not taken, in words the user sees; empty when it is sound.
// A record names the files that splice reads and the one it writes, and
// anyone can hand the user one, so its extension must be mp2, mp3 or mpa
// (any case) and the last 3 characters of its source path, that path holds
// no CR or LF (it would read back as other lines) and no NUL, and its file
// name passes sourceNameFault. Paths are bytes: names that are not UTF-8 are
// kept as they stand.
std::string cutRecordFault(const CutRecord& r);

// Writes the record; false (error set) when it has a fault or cannot be
// written. A new record gets no permission bit beyond permissionBits (the
// source's).
bool writeCutRecord(const std::string& recordPath, const CutRecord& r, analysis::FileSystem& fs,
                    std::string* error, uint32_t permissionBits = 0777);
// The same up to the commit: the record stands in its temporary file and
// recordPath changes only when the caller commits the writer, so that the cut
// can be committed first. Null (error set) on a fault or a failed write.
std::unique_ptr<analysis::ByteWriter> prepareCutRecord(const std::string& recordPath,
                                                       const CutRecord& r, analysis::FileSystem& fs,
                                                       std::string* error,
                                                       uint32_t permissionBits = 0777);
// Reads the five values in order and the sixth when there is one; false
// (error set) when the file cannot be opened or ends or fails before the
// fifth value, the sixth line is neither blank nor a CRC, or the record has a
// fault.
bool readCutRecord(const std::string& recordPath, CutRecord& out, analysis::FileSystem& fs,
                   std::string* error);

}  // namespace splicora::cutsplice
