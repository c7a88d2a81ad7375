// Fuzz target: the undo record reader over arbitrary bytes, as a run finds a
// record beside a file after a crash (or one put there by someone else). A
// record it takes as complete writes back to the very same bytes, and every
// run it holds lies inside the file it names, after the run before.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "undo_record.h"

using splicora::level::readUndoRecord;
using splicora::level::RecordRead;
using splicora::level::UndoRecord;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    UndoRecord record;
    if (readUndoRecord(bytes, record) != RecordRead::Complete) return 0;
    UndoRecord::Cursor cursor(record);
    int64_t end = 1;
    for (UndoRecord::Run run; cursor.next(run);) {
        const auto n = static_cast<int64_t>(run.before.size());
        if (run.pos < end || n < 1 || n != static_cast<int64_t>(run.after.size()) ||
            run.pos - 1 + n > record.fileSize)
            std::abort();
        end = run.pos + n;
    }
    if (record.bytes() != bytes) std::abort();
    return 0;
}
