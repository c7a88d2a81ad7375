/*
 * Streams one JSON object, ended by a newline, through a 64 KiB buffer into the sink. The
 * constructor opens it with "{", members and add append through put, which flushes only a full
 * buffer, and finish closes the object and flushes the rest. The first flush takes the lock on
 * lockFd, and only the destructor releases it. Once the sink fails, later pieces are dropped, but
 * the buffer still empties and finish returns false.
 */
#include "json_line.h"

#include <fcntl.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace splicora::cli {

namespace {

constexpr size_t kPieceSize = 64 * 1024;
// The longest text of one array element: a comma and an int32_t.
constexpr size_t kElementMax = 1 + 11;

}  // namespace

JsonLineWriter::JsonLineWriter(Sink sink, int lockFd)
    : m_sink(std::move(sink)), m_lockFd(lockFd), m_buf(kPieceSize) {
    put("{");
}

JsonLineWriter::~JsonLineWriter() {
    if (!m_locked) return;
    struct flock unlock {};
    unlock.l_type = F_UNLCK;
    unlock.l_whence = SEEK_SET;
    ::fcntl(m_lockFd, F_SETLK, &unlock);
}

JsonLineWriter& JsonLineWriter::members(const JsonObject& o) {
    const std::string text = o.str();  // "{" members "}"
    // The braces are cut off, and an empty JsonObject adds nothing, so no stray comma is written.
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
        // Digits go straight into the buffer, not through put, so room for the longest element has
        // to be made first.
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
    // m_used is reset even after a failure, so put can go on filling the buffer.
    if (!m_failed) m_failed = !m_sink({m_buf.data(), m_used});
    m_used = 0;
}

void JsonLineWriter::lock() {
    if (m_locked || m_lockFd < 0) return;
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    int r;
    do {
        // F_SETLKW waits for the lock. Any failure other than EINTR leaves m_locked false, so each
        // later flush tries to lock again.
        r = ::fcntl(m_lockFd, F_SETLKW, &whole);
    } while (r != 0 && errno == EINTR);
    m_locked = r == 0;
}

}  // namespace splicora::cli
