// Byte-level file access for the core.
//
// Every read and write of the analysis and of cut/splice goes through these
// small interfaces so that tests can put a failing reader or writer in place
// of the real one. Positions count from 1, as in the rest of the program.
// Small reads that run past the end of the file do not fail: the missing
// bytes read as zero. Bulk copies read exactly, so a file that shrinks under
// them fails the copy. Writes go to a temporary file beside the target and
// become the target only on commit(), durably, so a failure or a crash never
// leaves half a file behind. The real writer holds the target's folder open and
// works inside it by that handle, so a folder renamed during the write takes
// the temporary file and the finished target along.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace splicora::analysis {

class ByteReader {
  public:
    virtual ~ByteReader() = default;
    // Length of the file in bytes, taken when it was opened.
    virtual int64_t size() const = 0;
    // Reads n bytes from the 1-based position pos into out. Bytes before
    // position 1 or past the end read as zero. Returns false only when the
    // operating system reports a read error. For header and compare reads.
    virtual bool read(int64_t pos, uint8_t* out, size_t n) = 0;
    // Reads n bytes that must all be in the file: false when any of them lies
    // outside 1 .. size(), when the file has shrunk since it was opened, or on
    // a read error. For bulk copies.
    virtual bool readExact(int64_t pos, uint8_t* out, size_t n);
    // Why the last read failed, in words the user sees; empty when not known.
    virtual std::string error() const { return {}; }
    // The file's permission bits (within 0777); outputs made from the file
    // are never more open than these.
    virtual uint32_t permissions() const { return 0777; }
    // A second reader of the same open file, for bulk reads on another thread
    // while this one goes on; nothing when this reader cannot give one.
    virtual std::unique_ptr<ByteReader> twin() const { return nullptr; }
};

class ByteWriter {
  public:
    virtual ~ByteWriter() = default;
    // Appends n bytes. Returns false when the write failed (disk full, ...).
    virtual bool write(const uint8_t* data, size_t n) = 0;
    // Overwrites n bytes already written, from the 1-based position pos on
    // (a header corrected once the bytes after it were counted). Writers that
    // only append say so in canRewrite() and fail here.
    virtual bool canRewrite() const { return false; }
    virtual bool rewrite(int64_t pos, const uint8_t* data, size_t n) {
        (void)pos, (void)data, (void)n;
        return false;
    }
    // Ends the writing: starts writing the data out to the disk and closes
    // the temporary file, so that many finished outputs wait for their
    // commit without holding a file open each, and are written out side by
    // side. Writers that keep nothing open need not do anything here.
    virtual bool finish() { return true; }
    // Leaves writing out the folder after commit()'s rename to the caller
    // (syncFolderOf), so that many outputs in one folder need it once.
    virtual void deferFolderSync() {}
    // Starts writing out what was written so far, so that a long output's
    // commit() waits for less (a hint: a failure shows at commit()).
    virtual void startWriteOut() {}
    // From now on writes appended data out to the disk as it comes, keeping
    // only the last few megabytes unwritten: a long output then never piles
    // up in memory to be written out at once, which on some machines stalls
    // every thread while the disk catches up. A hint, for long outputs made
    // while a window must keep answering; a failure shows at commit().
    virtual void writeBehind() {}
    // Says that the data of the finished output is on the disk already (a
    // FileSystemSync after finish()), so that commit() only renames.
    virtual void dataWrittenOut() {}
    // Writes the data out to the disk and renames the temporary file over
    // the target, durably.
    virtual bool commit() = 0;
    // From now on commit() never replaces a file: when one is at the target
    // by then (it may have appeared since the writer was made), commit()
    // fails, drops the temporary file and replaceRefused() says so. Writers
    // that publish nothing ignore it.
    virtual void refuseReplace() {}
    virtual bool replaceRefused() const { return false; }
    // Drops the temporary file; the target is left as it was. Also done by the
    // destructor when neither commit() nor abort() ran.
    virtual void abort() = 0;
    // Why the last write or commit failed, in words the user sees; empty when
    // not known.
    virtual std::string error() const { return {}; }
    // A target that does not exist yet as a regular file gets no permission
    // bit that is not in bits (those of the file it was made from). An
    // existing regular target keeps its own bits.
    virtual void limitPermissions(uint32_t bits) { (void)bits; }
};

// Why an open failed, in words the user sees.
struct OpenError {
    std::string message;  // empty when the open succeeded
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;
    // Only regular files are opened: a FIFO or a device is refused without
    // waiting for a writer or for the device.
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

// Writes out the folder holding path, so that renames in it survive a crash.
void syncFolderOf(const std::string& path);

// The file system that holds path's folder, taken before a batch of outputs
// is written there: sync() writes out everything written to it in one go
// (one journal commit for many new files instead of one each) and says
// whether the writing out failed anywhere on it since it was taken.
class FileSystemSync {
  public:
    explicit FileSystemSync(const std::string& path);
    ~FileSystemSync();
    FileSystemSync(const FileSystemSync&) = delete;
    FileSystemSync& operator=(const FileSystemSync&) = delete;
    bool sync();

  private:
    int m_fd;
};

// The words the user sees for a system error number (errno).
std::string errnoReason(int err);

// Sees each chunk of a copy after it was read and before it is written, with
// the 1-based position of its first byte in the reader; may change its bytes.
using CopyHook = std::function<void(int64_t pos, std::span<uint8_t> chunk)>;

// Copies count bytes from reader position pos to writer through a fixed-size
// buffer (or, without a hook, the kernel's copy between two real files).
// Returns false on a read or write failure, or when fewer than count bytes
// are there to read; reason, when given, then says why (empty when not known).
bool copyRange(ByteReader& reader, int64_t pos, int64_t count, ByteWriter& writer,
               std::string* reason = nullptr, const CopyHook& hook = {});

// As copyRange without a hook, but between two real files the kernel copies
// from any offset: for callers that need none of the bytes in this process,
// where the copy costs the kernel no more than the buffered loop and saves
// the loop's own pass over the bytes.
bool copyRangeInKernel(ByteReader& reader, int64_t pos, int64_t count, ByteWriter& writer,
                       std::string* reason = nullptr);

// Removes the temporary files of the real writers that have neither committed
// nor aborted. Safe to call from a signal handler: the program ends at once
// after it.
void removeLiveTemporaryFiles() noexcept;

}  // namespace splicora::analysis
