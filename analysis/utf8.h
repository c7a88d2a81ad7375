// Character-wise helpers for UTF-8 paths: "the last N characters" of a path
// counts Unicode characters, never bytes.
#pragma once

#include <string>
#include <string_view>

namespace splicora::analysis {

// The text without its last n characters (empty when it has n or fewer).
std::string dropLastChars(const std::string& s, size_t n);
// The last n characters of the text (the whole text when shorter).
std::string lastChars(const std::string& s, size_t n);
// Number of characters (code points; a stray byte of invalid UTF-8 counts as one).
size_t charCount(const std::string& s);
// Length (1 to 4) of the well-formed UTF-8 sequence that starts at s[i], or 0
// when none does: a stray or continuation byte, a cut-off sequence, an
// overlong form, a surrogate or a code point past U+10FFFF.
size_t wellFormedLength(std::string_view s, size_t i);

}  // namespace splicora::analysis
