// A small JSON writer for the command line's --json output. The output is
// always valid UTF-8: well-formed UTF-8 in a string passes through unchanged
// apart from the escapes JSON requires, and each byte that is not part of
// well-formed UTF-8 (a file name from an old archive, say) is written as
// \udcXX, XX its value in hex: the "surrogateescape" rule, by which Python's
// json.loads and os.fsencode give back the exact bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace splicora::cli {

std::string jsonString(std::string_view s);

// Builds one JSON object, member by member, in the order they are added.
class JsonObject {
  public:
    JsonObject& add(std::string_view key, std::string_view value);
    JsonObject& add(std::string_view key, const char* value) {
        return add(key, std::string_view(value));
    }
    JsonObject& add(std::string_view key, bool value);
    JsonObject& add(std::string_view key, int64_t value);
    JsonObject& add(std::string_view key, int32_t value) {
        return add(key, static_cast<int64_t>(value));
    }
    JsonObject& addNull(std::string_view key);
    JsonObject& add(std::string_view key, const std::vector<int32_t>& values);
    std::string str() const { return "{" + m_body + "}"; }

  private:
    void key(std::string_view k);
    std::string m_body;
};

}  // namespace splicora::cli
