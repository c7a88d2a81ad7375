// Changing a file in place, as an undo record makes it safe: the record of
// the bytes to change is written and synced beside the file first, then only
// those bytes are written and synced, then the record is removed. A crash at
// any point leaves either the file untouched (the record torn or complete)
// or a complete record that puts it back.
#pragma once

#include <string>

#include "cutsplice.h"
#include "undo_record.h"

namespace splicora::level {

enum class Recovery {
    None,         // no record: the file is as it was left
    Restored,     // a complete record put the file back
    TornRemoved,  // a record cut short by a crash (the file untouched) was removed
    Refused,      // a record that does not fit the file, or one that could not be used: both stay
};

// Looks for the undo record of the file at path and, when there is one, puts
// the file back from it and removes it, saying so in log.
Recovery recoverInPlace(const std::string& path, cutsplice::LogSink& log);

// Writes the record's changes (its after bytes) into the file at path (of
// record.fileSize bytes when it was read), the record written beside it
// first. False, said in log, when the record or the file could not be
// written; the file is then as it was, or the record is left to put it back.
bool changeInPlace(const std::string& path, const UndoRecord& record, cutsplice::LogSink& log);

// Writes the record for the file at path and syncs it; false (reason set)
// when it cannot be created whole, an existing one included.
bool writeUndoRecord(const std::string& path, const UndoRecord& record, std::string* reason);

}  // namespace splicora::level
