// The cut record: the small value-per-line file written beside a cut that
// remembers the source and the byte positions the cut covers, so an edited
// cut can later be written back without analysing the source again.
// Lines: source path, extension (last 3 characters of the source path),
// start_pos, end_pos, last_frame_len.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "file_io.h"

namespace splicora::cutsplice {

struct CutRecord {
    std::string sourcePath;
    std::string extension;
    int32_t startPos = 0;
    int32_t endPos = 0;
    int32_t lastFrameLen = 0;
};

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
// (any case) and the last 3 characters of its source path, and that path
// holds no CR or LF (it would read back as other lines) and no NUL. Paths are
// bytes: names that are not UTF-8 are kept as they stand.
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
// Reads the five values in order; false (error set) when the file cannot be
// opened or ends or fails before the fifth value, or the record has a fault.
bool readCutRecord(const std::string& recordPath, CutRecord& out, analysis::FileSystem& fs,
                   std::string* error);

}  // namespace splicora::cutsplice
