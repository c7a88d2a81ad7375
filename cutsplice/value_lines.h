// The value-per-line text format shared by the cut record and the settings
// file: one value per line, every line ending in CR LF, no keys or comments.
// A text value stands as it is; a whole number is written as a blank (or a
// minus sign), its digits and one blank, so 417 is " 417 " CR LF and -20 is
// "-20 " CR LF. Files are written in UTF-8 through a temporary file beside
// the target, so a failure never leaves half a file behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "file_io.h"

namespace splicora::cutsplice {

// Collects lines: text as it stands + CR LF; numbers as " 417 " CR LF / "-20 " CR LF.
class ValueLinesWriter {
  public:
    void text(const std::string& value);
    void number(int64_t value);
    const std::string& data() const { return m_data; }

  private:
    std::string m_data;
};

// Writes the collected lines to path (temporary file beside it, renamed when
// complete; an existing file is replaced whole). False with a Japanese reason
// in *error on failure. A new file gets no permission bit beyond
// permissionBits; an existing one keeps its own.
bool writeValueLinesFile(const std::string& path, const ValueLinesWriter& lines,
                         analysis::FileSystem& fs, std::string* error,
                         uint32_t permissionBits = 0777);
// The same up to the rename: the lines stand in the temporary file, and path
// changes only when the caller commits the writer. Null with a Japanese
// reason in *error on failure.
std::unique_ptr<analysis::ByteWriter> prepareValueLinesFile(const std::string& path,
                                                            const ValueLinesWriter& lines,
                                                            analysis::FileSystem& fs,
                                                            std::string* error,
                                                            uint32_t permissionBits = 0777);
// Why the writer's last write or commit failed, in words the user sees: its
// own reason, or the general one when it gives none.
std::string writeFailureReason(const analysis::ByteWriter& writer);
// Commits a prepared file; false when there is none (its reason already in
// *error) or the commit fails.
bool commitPrepared(std::unique_ptr<analysis::ByteWriter> writer, std::string* error);

// Reads the values of a file in order, one line each.
class ValueLinesReader {
  public:
    // Files of this format hold a handful of short lines; anything larger is
    // not one of ours and is refused rather than read into memory.
    static constexpr int64_t kMaxFileSize = 1 << 20;

    explicit ValueLinesReader(std::string content = {});  // for tests and fuzzing

    // Reads the whole (small) file; false when it cannot be opened or read
    // (error set).
    bool open(const std::string& path, analysis::FileSystem& fs, std::string* error);

    // The whole line without its CR LF (commas and all); a last line without
    // CR LF reads like any other; false at end of file.
    bool readText(std::string& out);
    // Blanks and tabs around the number are ignored; an optional minus sign,
    // then digits. False when the line holds no number or it does not fit.
    bool readInt16(int16_t& out);
    bool readInt32(int32_t& out);
    // An optional last value: nothing (and true) at the end of the file or on
    // a blank line; a whole number 0 .. 4294967295; false on anything else.
    bool readOptionalUInt32(std::optional<uint32_t>& out);

  private:
    bool nextLine(std::string& out);
    bool readNumber(int64_t min, int64_t max, int64_t& out);

    std::string m_content;
    size_t m_pos = 0;
};

}  // namespace splicora::cutsplice
