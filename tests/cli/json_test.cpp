// The command line's JSON strings: valid UTF-8 whatever bytes they carry, and
// the bytes can be read back from the escapes.
#include "json.h"

#include <gtest/gtest.h>

#include "utf8.h"

using splicora::cli::jsonString;

namespace {

bool isWellFormed(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const size_t len = splicora::analysis::wellFormedLength(s, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

// The bytes a JSON string stands for, with \udcXX read back as byte XX.
std::string bytesOf(std::string_view json) {
    std::string out;
    for (size_t i = 1; i + 1 < json.size(); ++i) {
        if (json[i] != '\\') {
            out += json[i];
            continue;
        }
        const char e = json[++i];
        if (e == 'u') {
            out += static_cast<char>(std::stoi(std::string(json.substr(i + 3, 2)), nullptr, 16));
            i += 4;
        } else {
            out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
        }
    }
    return out;
}

}  // namespace

TEST(Json, StringsAreEscapedAsDocumented) {
    const struct {
        std::string_view in, out;
    } cases[] = {
        {"/曲 名.mp3", "\"/曲 名.mp3\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\r\n\t", "\"\\r\\n\\t\""},
        {std::string_view("\0\x1F", 2), "\"\\u0000\\u001f\""},
        {"\xE9t\xE9.mp3", "\"\\udce9t\\udce9.mp3\""},                  // Latin-1
        {"\x83\x65\x83\x58", "\"\\udc83e\\udc83X\""},                  // Shift_JIS
        {"\xED\xA0\x80", "\"\\udced\\udca0\\udc80\""},                 // an encoded surrogate
        {"\xE6\x9B", "\"\\udce6\\udc9b\""},                            // cut off
        {"\xC3\xA9\xF0\x9F\x8E\xB5", "\"\xC3\xA9\xF0\x9F\x8E\xB5\""},  // é and a 4-byte character
    };
    for (const auto& c : cases) EXPECT_EQ(jsonString(c.in), c.out) << c.in;
}

TEST(Json, AnyBytesGiveValidUtf8ThatReadsBackToThem) {
    // Every string of one and two bytes, and three-byte strings over the bytes
    // where UTF-8's rules change.
    std::vector<std::string> inputs;
    for (int a = 0; a < 256; ++a) {
        inputs.push_back(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 256; ++b)
            inputs.push_back({static_cast<char>(a), static_cast<char>(b)});
    }
    const unsigned char edges[] = {0x00, 0x22, 0x5C, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                   0xC0, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    for (auto a : edges)
        for (auto b : edges)
            for (auto c : edges)
                inputs.push_back(
                    {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
    for (const std::string& in : inputs) {
        const std::string out = jsonString(in);
        ASSERT_TRUE(isWellFormed(out)) << out;
        ASSERT_EQ(bytesOf(out), in) << out;
    }
}
