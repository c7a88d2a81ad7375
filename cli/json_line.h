// One JSON object written as a line to a file descriptor through a fixed
// buffer, for output with a member too large to build in memory first (the
// frame index of a long file: hundreds of thousands of positions).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "json.h"

namespace splicora::cli {

class JsonLineWriter {
  public:
    explicit JsonLineWriter(int fd);
    ~JsonLineWriter();
    JsonLineWriter(const JsonLineWriter&) = delete;
    JsonLineWriter& operator=(const JsonLineWriter&) = delete;

    // The members of o, in their order.
    JsonLineWriter& members(const JsonObject& o);
    // A member whose value is an array of integers.
    JsonLineWriter& add(std::string_view key, std::span<const int32_t> values);
    // Closes the object, ends the line and writes out the rest. Returns false
    // when any write failed.
    bool finish();

  private:
    void key(std::string_view k);
    void put(std::string_view s);
    void flush();
    void lock();

    int m_fd;
    std::vector<char> m_buf;
    size_t m_used = 0;
    bool m_empty = true;    // no member written yet
    bool m_locked = false;  // holds the output's write lock
    bool m_failed = false;
};

}  // namespace splicora::cli
