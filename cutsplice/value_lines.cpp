/*
 * Writes and reads the value-per-line format. ValueLinesWriter builds the whole text in memory.
 * prepareValueLinesFile creates a writer through the file system and writes the text into it,
 * commitPrepared finishes that writer, and writeValueLinesFile chains the two. ValueLinesReader
 * loads a whole file, or takes its content directly, then hands out one line per call through
 * nextLine, which readNumber and the typed readers parse and range-check.
 */
#include "value_lines.h"

#include <limits>
#include <vector>

#include "texts.h"

namespace splicora::cutsplice {

void ValueLinesWriter::text(const std::string& value) {
    m_data += value;
    m_data += "\r\n";
}

void ValueLinesWriter::number(int64_t value) {
    // A blank stands where a minus sign would, and one blank follows the digits.
    const bool negative = value < 0;
    // Negating in unsigned arithmetic gives the magnitude even of the smallest int64_t, whose
    // negation does not fit a signed value.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits;
    // The do-while loop makes zero still give the digit "0"; digits are prepended, least
    // significant first.
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    m_data += negative ? '-' : ' ';
    m_data += digits;
    m_data += " \r\n";
}

bool writeValueLinesFile(const std::string& path, const ValueLinesWriter& lines,
                         analysis::FileSystem& fs, std::string* error, uint32_t permissionBits) {
    return commitPrepared(prepareValueLinesFile(path, lines, fs, error, permissionBits), error);
}

std::string writeFailureReason(const analysis::ByteWriter& writer) {
    const std::string why = writer.error();
    return why.empty() ? std::string(texts::kReasonWriteFailed) : why;
}

bool commitPrepared(std::unique_ptr<analysis::ByteWriter> writer, std::string* error) {
    // A null writer means prepareValueLinesFile already failed and set *error, so nothing is
    // committed.
    if (!writer) return false;
    if (!writer->commit()) {
        writer->abort();
        if (error) *error = writeFailureReason(*writer);
        return false;
    }
    return true;
}

std::unique_ptr<analysis::ByteWriter> prepareValueLinesFile(const std::string& path,
                                                            const ValueLinesWriter& lines,
                                                            analysis::FileSystem& fs,
                                                            std::string* error,
                                                            uint32_t permissionBits) {
    analysis::OpenError err;
    auto writer = fs.createWriter(path, err);
    if (!writer) {
        if (error) *error = err.message;
        return nullptr;
    }
    writer->limitPermissions(permissionBits);
    const std::string& data = lines.data();
    if (!writer->write(reinterpret_cast<const uint8_t*>(data.data()), data.size())) {
        writer->abort();
        if (error) *error = writeFailureReason(*writer);
        return nullptr;
    }
    return writer;
}

ValueLinesReader::ValueLinesReader(std::string content) : m_content(std::move(content)) {}

bool ValueLinesReader::open(const std::string& path, analysis::FileSystem& fs, std::string* error) {
    // Content and position are reset first, so after a failed open readText returns false and
    // readOptionalUInt32 gives nothing.
    m_content.clear();
    m_pos = 0;
    analysis::OpenError err;
    auto reader = fs.openReader(path, err);
    if (!reader) {
        if (error) *error = err.message;
        return false;
    }
    const int64_t size = reader->size();
    if (size > kMaxFileSize) {
        if (error) *error = std::string(texts::kReasonTooLarge);
        return false;
    }
    // The whole file, exactly: one that shrank since it was opened is not
    // read with zeros in place of its lost end.
    std::vector<uint8_t> buf(static_cast<size_t>(size));
    // The reader's positions start at 1. An empty file skips the read and leaves the content
    // empty.
    if (size > 0 && !reader->readExact(1, buf.data(), buf.size())) {
        if (error) *error = std::string(texts::kReasonReadFailed);
        return false;
    }
    m_content.assign(buf.begin(), buf.end());
    return true;
}

bool ValueLinesReader::nextLine(std::string& out) {
    if (m_pos >= m_content.size()) return false;
    size_t end = m_content.find('\n', m_pos);
    // Example: "ab\r\ncd" gives "ab" with next at 4, then "cd", the last line running to the end
    // of the content.
    size_t next = end == std::string::npos ? m_content.size() : end + 1;
    if (end == std::string::npos) end = m_content.size();
    // Lines end in CR LF; a line ending in LF alone is taken as well.
    if (end > m_pos && m_content[end - 1] == '\r') --end;
    out.assign(m_content, m_pos, end - m_pos);
    m_pos = next;
    return true;
}

bool ValueLinesReader::readText(std::string& out) { return nextLine(out); }

bool ValueLinesReader::readNumber(int64_t min, int64_t max, int64_t& out) {
    std::string line;
    if (!nextLine(line)) return false;
    size_t i = 0;
    const auto blank = [&](size_t k) { return line[k] == ' ' || line[k] == '\t'; };
    while (i < line.size() && blank(i)) ++i;
    const bool negative = i < line.size() && line[i] == '-';
    if (negative) ++i;
    const size_t digitsStart = i;
    // Accumulated as a negative number so that the smallest value fits too.
    int64_t value = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
        const int d = line[i] - '0';
        // This refuses the line once another digit would take value below int64_t's minimum.
        if (value < (std::numeric_limits<int64_t>::min() + d) / 10) return false;
        value = value * 10 - d;
        ++i;
    }
    // A line of only blanks, or a bare minus sign, has no digits and is refused.
    if (i == digitsStart) return false;
    while (i < line.size() && blank(i)) ++i;
    if (i != line.size()) return false;
    if (!negative) {
        // value holds the negated number, so a positive one fits only when value is not below
        // -max. Example: with the int16 max of 32767, "32768" gives -32768 and is refused, while
        // "-32768" passes the min check below.
        if (value < -max) return false;
        value = -value;
    } else if (value < min) {
        return false;
    }
    out = value;
    return true;
}

bool ValueLinesReader::readInt16(int16_t& out) {
    int64_t v = 0;
    if (!readNumber(std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max(), v))
        return false;
    out = static_cast<int16_t>(v);
    return true;
}

bool ValueLinesReader::readInt32(int32_t& out) {
    int64_t v = 0;
    if (!readNumber(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), v))
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool ValueLinesReader::readOptionalUInt32(std::optional<uint32_t>& out) {
    out.reset();
    const size_t lineStart = m_pos;
    std::string line;
    // A missing line, or one of only blanks and tabs, is an absent value, and that line stays
    // consumed.
    if (!nextLine(line) || line.find_first_not_of(" \t") == std::string::npos) return true;
    // Otherwise the position is rewound so that readNumber reads the same line again, within 0 to
    // 4294967295.
    m_pos = lineStart;
    int64_t v = 0;
    if (!readNumber(0, std::numeric_limits<uint32_t>::max(), v)) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

}  // namespace splicora::cutsplice
