/*
 * Serves libmpg123's read and seek callbacks from the byte range [begin, end) of an open file,
 * with pos counted from begin. readCb copies from a buffered window first and refills that window
 * with one pread at begin + pos whenever pos falls outside it, so many small consecutive reads
 * share one system call. seekCb only moves pos and leaves the buffer as it is. The destructor
 * closes fd.
 */
#include "file_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace splicora::overview {

FileSource::~FileSource() {
    if (fd >= 0) ::close(fd);
}

mpg123_ssize_t FileSource::readCb(void* h, void* out, size_t count) {
    auto* s = static_cast<FileSource*>(h);
    // A stop answers 0 bytes, which libmpg123 takes as the end of the file.
    if (s->shouldStop && s->shouldStop()) return 0;
    auto* dst = static_cast<unsigned char*>(out);
    size_t done = 0;
    const int64_t len = s->end - s->begin;
    while (done < count && s->pos < len) {
        // pos lies inside the buffered window [bufStart, bufStart + bufLen): copy what it holds,
        // then loop.
        if (s->pos >= s->bufStart && s->pos < s->bufStart + int64_t(s->bufLen)) {
            const size_t off = size_t(s->pos - s->bufStart);
            const size_t n = std::min(count - done, s->bufLen - off);
            std::memcpy(dst + done, s->buf.data() + off, n);
            done += n;
            s->pos += int64_t(n);
            continue;
        }
        // The refill takes the buffer's size, clipped to what is left of the range: with 10000
        // bytes left, a 64 KiB buffer reads 10000.
        const size_t want = size_t(std::min<int64_t>(int64_t(s->buf.size()), len - s->pos));
        ssize_t r;
        do {
            r = ::pread(s->fd, s->buf.data(), want, s->begin + s->pos);
        } while (r < 0 && errno == EINTR);
        // An error after some bytes were copied still hands those bytes over; -1 comes only when
        // nothing was copied.
        if (r < 0) return done > 0 ? mpg123_ssize_t(done) : -1;
        // End of file before end: the file is now shorter than when it was opened.
        if (r == 0) {
            s->shortened = true;
            break;
        }
        s->bufStart = s->pos;
        s->bufLen = size_t(r);
    }
    return mpg123_ssize_t(done);
}

off_t FileSource::seekCb(void* h, off_t offset, int whence) {
    auto* s = static_cast<FileSource*>(h);
    const int64_t len = s->end - s->begin;
    int64_t target;
    switch (whence) {
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
            target = s->pos + offset;
            break;
        case SEEK_END:
            target = len + offset;
            break;
        default:
            return -1;
    }
    // A target past len is accepted; readCb then returns 0 there. SEEK_END counts from len, so
    // offset -128 on a range of 1000 bytes gives 872.
    if (target < 0) return -1;
    s->pos = target;
    return off_t(target);
}

}  // namespace splicora::overview
