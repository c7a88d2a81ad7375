#include "undo_record.h"

#include <charconv>

#include "crc16.h"

namespace splicora::level {

namespace {

constexpr std::string_view kFirstLine = "splicora-undo 1\n";
constexpr std::string_view kSizeKey = "size ";
constexpr std::string_view kEndKey = "end ";
constexpr char kHex[] = "0123456789abcdef";

void appendHex(std::string& s, std::span<const uint8_t> bytes) {
    for (const uint8_t b : bytes) {
        s += kHex[b >> 4];
        s += kHex[b & 15];
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::vector<uint8_t>> parseHex(std::string_view s) {
    if (s.empty() || s.size() % 2 != 0 || s.size() / 2 > Change::kMaxBytes) return std::nullopt;
    std::vector<uint8_t> out;
    for (size_t i = 0; i < s.size(); i += 2) {
        const int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return out;
}

// A number as the record writes it: digits, no sign, no leading zero.
std::optional<int64_t> parseNumber(std::string_view s) {
    if (s.size() > 1 && s[0] == '0') return std::nullopt;
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < 0) return std::nullopt;
    return v;
}

uint16_t textCrc(std::string_view text) {
    return stream::crc16Reflected(
        std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::vector<std::string_view> splitBlanks(std::string_view line) {
    std::vector<std::string_view> out;
    while (!line.empty()) {
        const size_t blank = line.find(' ');
        out.push_back(line.substr(0, blank));
        if (blank == std::string_view::npos) break;
        line.remove_prefix(blank + 1);
    }
    return out;
}

}  // namespace

std::string undoRecordPath(const std::string& path) { return path + ".splicora-undo"; }

std::string undoRecordText(const UndoRecord& record) {
    std::string s(kFirstLine);
    s += std::string(kSizeKey) + std::to_string(record.fileSize) + "\n";
    s.reserve(s.size() + record.changes.size() * (24 + 4 * Change::kMaxBytes));
    for (const Change& c : record.changes) {
        char pos[24];
        s.append(pos, std::to_chars(pos, pos + sizeof pos, c.pos).ptr);
        s += ' ';
        appendHex(s, c.before());
        s += " ";
        appendHex(s, c.after());
        s += "\n";
    }
    const uint16_t crc = textCrc(s);
    s += std::string(kEndKey);
    appendHex(s, std::array<uint8_t, 2>{static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)});
    return s + "\n";
}

RecordRead readUndoRecord(std::string_view text, UndoRecord& out) {
    out = {};
    // The end line is the last line; everything before it is under its CRC.
    if (text.size() < 2 || text.back() != '\n') return RecordRead::Torn;
    const size_t lineStart = text.rfind('\n', text.size() - 2);
    const std::string_view body =
        text.substr(0, lineStart == std::string_view::npos ? 0 : lineStart + 1);
    const std::string_view endLine = text.substr(body.size(), text.size() - body.size() - 1);
    if (!endLine.starts_with(kEndKey)) return RecordRead::Torn;
    const auto crc = parseHex(endLine.substr(kEndKey.size()));
    if (!crc || crc->size() != 2 || (((*crc)[0] << 8) | (*crc)[1]) != textCrc(body))
        return RecordRead::Torn;

    if (!body.starts_with(kFirstLine)) return RecordRead::Malformed;
    std::string_view rest = body.substr(kFirstLine.size());
    bool sizeSeen = false;
    int64_t lastEnd = 0;
    while (!rest.empty()) {
        const size_t nl = rest.find('\n');
        const std::string_view line = rest.substr(0, nl);
        rest.remove_prefix(nl + 1);
        if (!sizeSeen) {
            if (!line.starts_with(kSizeKey)) return RecordRead::Malformed;
            const auto size = parseNumber(line.substr(kSizeKey.size()));
            if (!size) return RecordRead::Malformed;
            out.fileSize = *size;
            sizeSeen = true;
            continue;
        }
        const auto fields = splitBlanks(line);
        if (fields.size() != 3) return RecordRead::Malformed;
        const auto pos = parseNumber(fields[0]);
        const auto before = parseHex(fields[1]);
        const auto after = parseHex(fields[2]);
        // Stretches inside the file, in rising order, not overlapping.
        if (!pos || !before || !after || before->size() != after->size() || *pos <= lastEnd ||
            *pos - 1 > out.fileSize - static_cast<int64_t>(before->size()))
            return RecordRead::Malformed;
        lastEnd = *pos + static_cast<int64_t>(before->size()) - 1;
        out.changes.push_back(Change::of(*pos, *before, *after));
    }
    return sizeSeen ? RecordRead::Complete : RecordRead::Malformed;
}

}  // namespace splicora::level
