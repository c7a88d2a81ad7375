// The cut record: the small value-per-line file written beside a cut that
// remembers the source and the byte positions the cut covers, so an edited
// cut can later be written back without analysing the source again.
// Lines: source path, extension (last 3 characters of the source path),
// start_pos, end_pos, last_frame_len.
#pragma once

#include <cstdint>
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

// A new record gets no permission bit beyond permissionBits (the source's).
bool writeCutRecord(const std::string& recordPath, const CutRecord& r, analysis::FileSystem& fs,
                    std::string* error, uint32_t permissionBits = 0777);
// Reads the five values in order; false (error set) when the file cannot be
// opened or ends or fails before the fifth value.
bool readCutRecord(const std::string& recordPath, CutRecord& out, analysis::FileSystem& fs,
                   std::string* error);

}  // namespace splicora::cutsplice
