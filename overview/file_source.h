// A byte range of an open file as libmpg123 reads it, through a read buffer:
// libmpg123 asks for a header and then a frame body at a time, and a system
// call for each would cost a large part of the decoding time. The player's
// decoder and the overview's both read through it.
#pragma once

#include <mpg123.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace splicora::overview {

struct FileSource {
    int fd = -1;  // closed with the source
    int64_t begin = 0;
    int64_t end = 0;
    int64_t pos = 0;  // relative to begin
    std::vector<unsigned char> buf = std::vector<unsigned char>(64 * 1024);
    int64_t bufStart = 0;  // relative position of buf[0]
    size_t bufLen = 0;
    // When set and it answers true, reading ends: libmpg123 sees the end of
    // the file. Asked at every read, so that a stop also ends a long search
    // for a frame inside one libmpg123 call.
    std::function<bool()> shouldStop;
    // Set when the file ended before end: it was shortened while it was read.
    bool shortened = false;

    FileSource() = default;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    ~FileSource();

    // The callbacks for mpg123_replace_reader_handle, with the source as the
    // handle.
    static mpg123_ssize_t readCb(void* h, void* out, size_t count);
    static off_t seekCb(void* h, off_t offset, int whence);
};

}  // namespace splicora::overview
