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

bool isValidUtf8Text(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b == 0) return false;
        const size_t len = seqLen(s, i);
        if (len == 1 && b >= 0x80) return false;
        // Reject surrogates and overlong three- and four-byte forms.
        if (len == 3) {
            const auto b1 = static_cast<unsigned char>(s[i + 1]);
            if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 >= 0xA0)) return false;
        } else if (len == 4) {
            const auto b1 = static_cast<unsigned char>(s[i + 1]);
            if ((b == 0xF0 && b1 < 0x90) || (b == 0xF4 && b1 >= 0x90)) return false;
        }
        i += len;
    }
    return true;
}

}  // namespace splicora::analysis
