// Character-wise helpers for UTF-8 paths: "the last N characters" of a path
// counts Unicode characters, never bytes.
#pragma once

#include <string>

namespace splicora::analysis {

// The text without its last n characters (empty when it has n or fewer).
std::string dropLastChars(const std::string& s, size_t n);
// The last n characters of the text (the whole text when shorter).
std::string lastChars(const std::string& s, size_t n);
// Number of characters (code points; a stray byte of invalid UTF-8 counts as one).
size_t charCount(const std::string& s);
// True when the bytes are well-formed UTF-8 and hold no NUL.
bool isValidUtf8Text(const std::string& s);

}  // namespace splicora::analysis
