#include "utf8.h"

#include <vector>

namespace splicora::analysis {

namespace {

// Length of the UTF-8 sequence that starts at s[i]; 1 for a byte that does
// not start a well-formed sequence, so broken text still advances.
size_t seqLen(const std::string& s, size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t len = 1;
    if (b >= 0xC2 && b <= 0xDF) len = 2;
    else if (b >= 0xE0 && b <= 0xEF) len = 3;
    else if (b >= 0xF0 && b <= 0xF4) len = 4;
    if (i + len > s.size()) return 1;
    for (size_t k = 1; k < len; ++k) {
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    }
    return len;
}

std::vector<size_t> charStarts(const std::string& s) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < s.size(); i += seqLen(s, i)) starts.push_back(i);
    return starts;
}

}  // namespace

std::string dropLastChars(const std::string& s, size_t n) {
    const auto starts = charStarts(s);
    if (starts.size() <= n) return {};
    return s.substr(0, starts[starts.size() - n]);
}

std::string lastChars(const std::string& s, size_t n) {
    const auto starts = charStarts(s);
    if (starts.size() <= n) return s;
    return s.substr(starts[starts.size() - n]);
}

size_t charCount(const std::string& s) { return charStarts(s).size(); }

size_t wellFormedLength(std::string_view s, size_t i) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = at(i);
    if (b < 0x80) return 1;
    size_t len = 0;
    // The second byte's range narrows for the lead bytes that would start an
    // overlong form (E0, F0), a surrogate (ED) or a code point past U+10FFFF (F4).
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + len > s.size() || at(i + 1) < lo || at(i + 1) > hi) return 0;
    for (size_t k = 2; k < len; ++k) {
        if ((at(i + k) & 0xC0) != 0x80) return 0;
    }
    return len;
}

}  // namespace splicora::analysis
