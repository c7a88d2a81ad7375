// One JSON object written as a line through a fixed buffer, for output with a
// member too large to build in memory first (the frame index of a long file:
// hundreds of thousands of positions).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "json.h"

namespace splicora::cli {

class JsonLineWriter {
  public:
    // Takes the text in pieces of up to 64 KiB; false when it could not be written.
    using Sink = std::function<bool(std::string_view)>;

    // The line is written under a write lock on lockFd (-1: none), taken
    // before its first piece and held to its end, so that parallel runs
    // writing to one pipe or file keep their lines whole (a pipe keeps only
    // short writes whole by itself). Where the output cannot be locked, the
    // pieces go out unlocked.
    explicit JsonLineWriter(Sink sink, int lockFd = -1);
    ~JsonLineWriter();
    JsonLineWriter(const JsonLineWriter&) = delete;
    JsonLineWriter& operator=(const JsonLineWriter&) = delete;

    // The members of o, in their order.
    JsonLineWriter& members(const JsonObject& o);
    // A member whose value is an array of integers.
    JsonLineWriter& add(std::string_view key, std::span<const int32_t> values);
    // Closes the object, ends the line and writes out the rest. Returns false
    // when a piece could not be written.
    bool finish();

  private:
    void key(std::string_view k);
    void put(std::string_view s);
    void flush();
    void lock();

    Sink m_sink;
    int m_lockFd;
    std::vector<char> m_buf;
    size_t m_used = 0;
    bool m_empty = true;    // no member written yet
    bool m_locked = false;  // holds the write lock on m_lockFd
    bool m_failed = false;
};

}  // namespace splicora::cli
