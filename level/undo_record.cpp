#include "undo_record.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "crc32.h"

namespace splicora::level {

namespace {

constexpr std::string_view kMagic{"SPLUNDO\0", 8};
constexpr uint32_t kVersion = 2;
constexpr size_t kVersionAt = 8, kFileSizeAt = 12, kRunsLengthAt = 20, kCrcAt = 28;
constexpr size_t kHeaderBytes = 32;
constexpr size_t kMaxRunBytes = 255;
static_assert(Change::kMaxBytes <= kMaxRunBytes);
// A LEB128 number of up to 63 bits takes at most nine bytes.
constexpr size_t kMaxNumberBytes = 9;

void putLittle(std::string& s, size_t at, uint64_t v, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

uint64_t getLittle(std::string_view s, size_t at, size_t bytes) {
    uint64_t v = 0;
    for (size_t i = 0; i < bytes; ++i) v |= uint64_t{static_cast<uint8_t>(s[at + i])} << (8 * i);
    return v;
}

// Writes v as a LEB128 number at out; returns the end.
char* putNumber(char* out, uint64_t v) {
    for (; v >= 0x80; v >>= 7) *out++ = static_cast<char>(0x80 | (v & 0x7F));
    *out++ = static_cast<char>(v);
    return out;
}

// Reads a LEB128 number from the front of s, written as putNumber writes it
// (no longer than needed); nothing when it is not.
std::optional<uint64_t> takeNumber(std::string_view& s) {
    uint64_t v = 0;
    for (size_t i = 0; i < s.size() && i < kMaxNumberBytes; ++i) {
        const auto b = static_cast<uint8_t>(s[i]);
        v |= uint64_t{b & 0x7Fu} << (7 * i);
        if (b & 0x80) continue;
        if (b == 0 && i > 0) return std::nullopt;  // a longer form than needed
        s.remove_prefix(i + 1);
        return v;
    }
    return std::nullopt;
}

// Reads a LEB128 number from the front of runs already checked (built here
// or read by readUndoRecord).
uint64_t takeCheckedNumber(std::string_view& s) {
    uint64_t v = 0;
    size_t i = 0;
    for (uint8_t b = 0x80; b & 0x80; ++i) {
        b = static_cast<uint8_t>(s[i]);
        v |= uint64_t{b & 0x7Fu} << (7 * i);
    }
    s.remove_prefix(i);
    return v;
}

std::span<const uint8_t> bytesOf(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The first position from i on (below to) where b and a differ, or to:
// eight bytes compared at once.
size_t nextDifference(const uint8_t* b, const uint8_t* a, size_t i, size_t to) {
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= to; i += 8) {
            uint64_t x = 0, y = 0;
            std::memcpy(&x, b + i, 8);
            std::memcpy(&y, a + i, 8);
            // The lowest differing bit lies in the first differing byte.
            if (x != y) return i + static_cast<size_t>(std::countr_zero(x ^ y) / 8);
        }
    }
    while (i < to && b[i] == a[i]) ++i;
    return i;
}

// Appends the runs where before and after differ, the first gap counted
// from end: built in a buffer of its own (a run takes at most its bytes
// twice and two more for each of a number's nine), then appended at once.
void appendRuns(std::string& s, int64_t& end, int64_t pos, std::span<const uint8_t> before,
                std::span<const uint8_t> after) {
    std::array<char, Change::kMaxBytes * (2 + kMaxNumberBytes + 1)> buf;
    const uint8_t* b = before.data();
    const uint8_t* a = after.data();
    for (size_t from = 0; from < before.size();) {
        const size_t to = std::min(before.size(), from + Change::kMaxBytes);
        char* out = buf.data();
        for (size_t i = nextDifference(b, a, from, to); i < to; i = nextDifference(b, a, i, to)) {
            size_t n = 1;
            while (i + n < to && b[i + n] != a[i + n]) ++n;
            const int64_t at = pos + static_cast<int64_t>(i);
            out = putNumber(out, static_cast<uint64_t>(at - end));
            *out++ = static_cast<char>(n);
            for (size_t k = 0; k < n; ++k) out[k] = static_cast<char>(b[i + k]);
            for (size_t k = 0; k < n; ++k) out[n + k] = static_cast<char>(a[i + k]);
            out += 2 * n;
            end = at + static_cast<int64_t>(n);
            i += n;
        }
        s.append(buf.data(), static_cast<size_t>(out - buf.data()));
        from = to;
    }
}

}  // namespace

std::string undoRecordPath(const std::string& path) { return path + ".splicora-undo"; }

void UndoRecord::add(int64_t pos, std::span<const uint8_t> before,
                     std::span<const uint8_t> after) {
    appendRuns(m_runs, m_end, pos, before, after);
}

void UndoRecord::addFront(const Change& change) {
    std::string front;
    int64_t end = 1;
    appendRuns(front, end, change.pos, change.before(), change.after());
    if (m_runs.empty()) {
        m_runs = std::move(front);
        m_end = end;
        return;
    }
    // The first run's gap is counted from the file's first byte: now from
    // the end of the runs in front.
    std::string_view rest = m_runs;
    const uint64_t gap = takeCheckedNumber(rest);
    std::array<char, kMaxNumberBytes> number;
    front.append(number.data(), putNumber(number.data(), gap + 1 - static_cast<uint64_t>(end)));
    m_runs.replace(0, m_runs.size() - rest.size(), front);
}

bool UndoRecord::Cursor::next(Run& run) {
    if (m_rest.empty()) return false;
    const uint64_t gap = takeCheckedNumber(m_rest);
    const size_t n = static_cast<uint8_t>(m_rest[0]);
    const auto* bytes = reinterpret_cast<const uint8_t*>(m_rest.data()) + 1;
    run.pos = m_end + static_cast<int64_t>(gap);
    run.before = {bytes, n};
    run.after = {bytes + n, n};
    m_rest.remove_prefix(1 + 2 * n);
    m_end = run.pos + n;
    return true;
}

std::string UndoRecord::header() const {
    std::string h(kHeaderBytes, '\0');
    h.replace(0, kMagic.size(), kMagic);
    putLittle(h, kVersionAt, kVersion, 4);
    putLittle(h, kFileSizeAt, static_cast<uint64_t>(fileSize), 8);
    putLittle(h, kRunsLengthAt, m_runs.size(), 8);
    const uint32_t crc =
        cutsplice::crc32(bytesOf(m_runs), cutsplice::crc32(bytesOf(std::string_view(h).substr(0, kCrcAt))));
    putLittle(h, kCrcAt, crc, 4);
    return h;
}

RecordRead readUndoRecord(std::string_view bytes, UndoRecord& out) {
    out = {};
    if (bytes.size() < kHeaderBytes) return RecordRead::Torn;
    if (bytes.substr(0, kMagic.size()) != kMagic || getLittle(bytes, kVersionAt, 4) != kVersion)
        return RecordRead::Malformed;
    const uint64_t fileSize = getLittle(bytes, kFileSizeAt, 8);
    const uint64_t runsLength = getLittle(bytes, kRunsLengthAt, 8);
    const std::string_view runs = bytes.substr(kHeaderBytes);
    if (runs.size() < runsLength) return RecordRead::Torn;
    if (runs.size() > runsLength || fileSize > uint64_t{INT64_MAX}) return RecordRead::Malformed;
    const uint32_t crc =
        cutsplice::crc32(bytesOf(runs), cutsplice::crc32(bytesOf(bytes.substr(0, kCrcAt))));
    if (crc != getLittle(bytes, kCrcAt, 4)) return RecordRead::Torn;

    // Every run inside the file, of 1 to 255 bytes, after the one before.
    std::string_view rest = runs;
    uint64_t end = 1;
    while (!rest.empty()) {
        const auto gap = takeNumber(rest);
        if (!gap || rest.empty() || *gap > fileSize) return RecordRead::Malformed;
        const auto n = static_cast<uint8_t>(rest[0]);
        if (n == 0 || rest.size() < 1 + 2 * size_t{n}) return RecordRead::Malformed;
        const uint64_t pos = end + *gap;
        if (pos - 1 + n > fileSize) return RecordRead::Malformed;
        rest.remove_prefix(1 + 2 * size_t{n});
        end = pos + n;
    }
    out.fileSize = static_cast<int64_t>(fileSize);
    out.m_runs = std::string(runs);
    out.m_end = static_cast<int64_t>(end);
    return RecordRead::Complete;
}

}  // namespace splicora::level
