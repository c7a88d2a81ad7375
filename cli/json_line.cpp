#include "json_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace splicora::cli {

namespace {

constexpr size_t kBufferSize = 64 * 1024;
// The longest text of one array element: a comma and an int32_t.
constexpr size_t kElementMax = 1 + 11;

}  // namespace

JsonLineWriter::JsonLineWriter(int fd) : m_fd(fd), m_buf(kBufferSize) { put("{"); }

JsonLineWriter::~JsonLineWriter() {
    if (!m_locked) return;
    struct flock unlock {};
    unlock.l_type = F_UNLCK;
    unlock.l_whence = SEEK_SET;
    ::fcntl(m_fd, F_SETLK, &unlock);
}

JsonLineWriter& JsonLineWriter::members(const JsonObject& o) {
    const std::string text = o.str();  // "{" members "}"
    const std::string_view body = std::string_view(text).substr(1, text.size() - 2);
    if (body.empty()) return *this;
    if (!m_empty) put(",");
    put(body);
    m_empty = false;
    return *this;
}

JsonLineWriter& JsonLineWriter::add(std::string_view k, std::span<const int32_t> values) {
    key(k);
    put("[");
    bool first = true;
    for (const int32_t v : values) {
        if (m_buf.size() - m_used < kElementMax) flush();
        char* at = m_buf.data() + m_used;
        if (!first) *at++ = ',';
        first = false;
        at = std::to_chars(at, m_buf.data() + m_buf.size(), v).ptr;
        m_used = static_cast<size_t>(at - m_buf.data());
    }
    put("]");
    return *this;
}

bool JsonLineWriter::finish() {
    put("}\n");
    flush();
    return !m_failed;
}

void JsonLineWriter::key(std::string_view k) {
    if (!m_empty) put(",");
    m_empty = false;
    put(jsonString(k));
    put(":");
}

void JsonLineWriter::put(std::string_view s) {
    while (!s.empty()) {
        if (m_used == m_buf.size()) flush();
        const size_t n = std::min(s.size(), m_buf.size() - m_used);
        std::memcpy(m_buf.data() + m_used, s.data(), n);
        m_used += n;
        s.remove_prefix(n);
    }
}

void JsonLineWriter::flush() {
    lock();
    const char* at = m_buf.data();
    size_t left = m_used;
    m_used = 0;
    while (left > 0 && !m_failed) {
        const ssize_t n = ::write(m_fd, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_failed = true;
            break;
        }
        at += n;
        left -= static_cast<size_t>(n);
    }
}

// A line that goes out in several writes is written under a lock on the
// output, so that parallel runs sharing a pipe or a file keep their lines
// whole. Where the output cannot be locked, the line goes out unlocked.
void JsonLineWriter::lock() {
    if (m_locked) return;
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    int r;
    do {
        r = ::fcntl(m_fd, F_SETLKW, &whole);
    } while (r != 0 && errno == EINTR);
    m_locked = r == 0;
}

}  // namespace splicora::cli
