// Fuzz target: the undo record reader over arbitrary text, as a run finds a
// record beside a file after a crash (or one put there by someone else). A
// record it takes as complete writes back to the very same text, and every
// stretch it holds lies inside the file it names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "undo_record.h"

using splicora::level::readUndoRecord;
using splicora::level::RecordRead;
using splicora::level::UndoRecord;
using splicora::level::undoRecordText;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    UndoRecord record;
    if (readUndoRecord(text, record) != RecordRead::Complete) return 0;
    for (const auto& c : record.changes)
        if (c.pos < 1 || c.pos - 1 + c.length > record.fileSize) std::abort();
    if (undoRecordText(record) != text) std::abort();
    return 0;
}
