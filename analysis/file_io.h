// Byte-level file access for the core.
//
// Every read and write of the analysis and of cut/splice goes through these
// small interfaces so that tests can put a failing reader or writer in place
// of the real one. Positions count from 1, as in the rest of the program.
// Reads that run past the end of the file do not fail: the missing bytes read
// as zero. Writes go to a temporary file beside the target and become the
// target only on commit(), so a failure never leaves half a file behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace splicora::analysis {

class ByteReader {
public:
    virtual ~ByteReader() = default;
    // Length of the file in bytes, taken when it was opened.
    virtual int64_t size() const = 0;
    // Reads n bytes from the 1-based position pos into out. Bytes before
    // position 1 or past the end read as zero. Returns false only when the
    // operating system reports a read error.
    virtual bool read(int64_t pos, uint8_t* out, size_t n) = 0;
};

class ByteWriter {
public:
    virtual ~ByteWriter() = default;
    // Appends n bytes. Returns false when the write failed (disk full, ...).
    virtual bool write(const uint8_t* data, size_t n) = 0;
    // Flushes, closes and renames the temporary file over the target.
    virtual bool commit() = 0;
    // Drops the temporary file; the target is left as it was. Also done by the
    // destructor when neither commit() nor abort() ran.
    virtual void abort() = 0;
};

// Why an open failed, in words the user sees.
struct OpenError {
    std::string message;  // empty when the open succeeded
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual std::unique_ptr<ByteReader> openReader(const std::string& path, OpenError& err) = 0;
    // Prepares a writer for target; nothing is visible at target before commit().
    virtual std::unique_ptr<ByteWriter> createWriter(const std::string& target, OpenError& err) = 0;
    // True when both paths name one existing file (same device and inode).
    virtual bool sameFile(const std::string& a, const std::string& b) = 0;
    virtual bool exists(const std::string& path) = 0;
    // Removes the file at path; false when it could not (the default, for
    // file systems that never remove anything).
    virtual bool removeFile(const std::string& /*path*/) { return false; }
};

// The real file system (POSIX). Readers keep a read-ahead window, so the
// frame scan's many 4-byte reads cost about one pass over the file.
FileSystem& realFileSystem();

// Copies count bytes from reader position pos to writer through a fixed-size
// buffer. Returns false on a read or write failure.
bool copyRange(ByteReader& reader, int64_t pos, int64_t count, ByteWriter& writer);

}  // namespace splicora::analysis
