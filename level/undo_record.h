// The undo record of an in-place change: written and synced beside the file
// before any byte of the file changes, removed once the change is synced. A
// run that finds one puts the file back from it.
//
// The record is a binary file named FILE.splicora-undo, its numbers
// little-endian:
//
//   offset  bytes
//   0       8      "SPLUNDO" and a zero byte
//   8       4      version: 2
//   12      8      the file's length
//   20      8      the length of the runs after the header
//   28      4      CRC-32 of the header's first 28 bytes and the runs
//   32             the runs of changed bytes, in rising position, each:
//                    gap     bytes from the end of the run before (from the
//                            file's first byte for the first run), as a
//                            LEB128 number (7 bits a byte, low first, shortest)
//                    length  1 byte, 1..255
//                    before  length bytes: the file's bytes there before the change
//                    after   length bytes: its bytes after the change
//
// A record shorter than its header says, or whose CRC does not hold, was cut
// short by a crash while it was written, before the file was touched.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "gain_edit.h"

namespace splicora::level {

// The record's path for the file at path.
std::string undoRecordPath(const std::string& path);

class UndoRecord;

enum class RecordRead { Complete, Torn, Malformed };
// Reads a record's bytes. Torn: shorter than its header says, or its CRC
// does not hold. Malformed: another file, or complete with a value that is
// not as a record writes it (a run outside the file, a longer number than
// needed, bytes after the runs).
RecordRead readUndoRecord(std::string_view bytes, UndoRecord& out);

class UndoRecord {
  public:
    // One run of changed bytes from the 1-based position pos on.
    struct Run {
        int64_t pos = 0;
        std::span<const uint8_t> before, after;
    };

    int64_t fileSize = 0;

    // Takes in the runs of bytes that differ between before and after (of
    // the same length), from pos on. Calls come in rising position.
    void add(int64_t pos, std::span<const uint8_t> before, std::span<const uint8_t> after);
    // Puts a change that lies before every run taken in so far in front of them.
    void addFront(const Change& change);
    bool empty() const { return m_runs.empty(); }
    // Makes room for runs of about this many bytes in all.
    void reserve(size_t bytes) { m_runs.reserve(bytes); }

    // Reads the runs one after another in rising position.
    class Cursor {
      public:
        explicit Cursor(const UndoRecord& record) : m_rest(record.m_runs) {}
        bool next(Run& run);

      private:
        std::string_view m_rest;
        int64_t m_end = 1;  // one past the last run read
    };

    // The header and the runs as they are written.
    std::string header() const;
    std::string_view runs() const { return m_runs; }
    std::string bytes() const { return header() + m_runs; }

  private:
    friend RecordRead readUndoRecord(std::string_view, UndoRecord&);
    std::string m_runs;
    int64_t m_end = 1;  // one past the last run taken in
};

}  // namespace splicora::level
