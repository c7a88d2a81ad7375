// The undo record of an in-place change: written and synced beside the file
// before any byte of the file changes, removed once the change is synced. A
// run that finds one puts the file back from it.
//
// The record is a text file named FILE.splicora-undo, one value per line:
//
//   splicora-undo 1
//   size BYTES                     the file's length
//   POS BEFORE AFTER               one line per changed stretch: its 1-based
//   ...                            position and its bytes in hex, before and after
//   end CRC                        CRC-16 (0xA001, hex) of every byte before this line
//
// A record without its end line or with another CRC was cut short by a crash
// while it was written, before the file was touched.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gain_edit.h"

namespace splicora::level {

// The record's path for the file at path.
std::string undoRecordPath(const std::string& path);

struct UndoRecord {
    int64_t fileSize = 0;
    std::vector<Change> changes;
};

// The record's text.
std::string undoRecordText(const UndoRecord& record);

enum class RecordRead { Complete, Torn, Malformed };
// Reads a record's text. Torn: it ends before its end line or its CRC does
// not hold. Malformed: complete, but a line or value is not as written.
RecordRead readUndoRecord(std::string_view text, UndoRecord& out);

}  // namespace splicora::level
