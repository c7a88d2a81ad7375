#include "in_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "file_io.h"
#include "level_texts.h"
#include "undo_record.h"

namespace splicora::level {

namespace {

// Records larger than this are no record of ours.
constexpr int64_t kMaxRecordBytes = int64_t{1} << 30;

using texts::kBytesDiffer;
using texts::kMalformed;
using texts::kNotRegular;
using texts::kSizeDiffers;

// Closes a descriptor on every way out.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// Writes the folder's entries out: a new or removed record survives a crash.
void syncFolder(const std::string& path) {
    const Fd dir(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0) ::fsync(dir.fd);
}

bool writeAllAt(int fd, const uint8_t* data, size_t n, int64_t offset) {
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, data, n, static_cast<off_t>(offset));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = EIO;
            return false;
        }
        data += w, n -= static_cast<size_t>(w), offset += w;
    }
    return true;
}

bool readAllAt(int fd, uint8_t* data, size_t n, int64_t offset) {
    while (n > 0) {
        const ssize_t r = ::pread(fd, data, n, static_cast<off_t>(offset));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            if (r == 0) errno = EIO;
            return false;
        }
        data += r, n -= static_cast<size_t>(r), offset += r;
    }
    return true;
}

// Opens the regular file at path itself (never through a link) for writing.
int openFileForChange(const std::string& path, std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        reason = errno == ELOOP ? std::string(kNotRegular) : analysis::errnoReason(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = kNotRegular;
        ::close(fd);
        return -1;
    }
    return fd;
}

// Runs closer than this are written back as one block with the bytes
// between them, and a block grows to at most kBlockBytes: a whole file's
// edit (runs in every frame) takes a few large writes instead of one small
// write per frame, and every page it touches is written once. The one
// buffer, used again for every block, stays in the processor's cache.
constexpr int64_t kJoinGap = 64 * 1024;
constexpr int64_t kBlockBytes = 256 * 1024;

int64_t runEnd(const UndoRecord::Run& run) {
    return run.pos + static_cast<int64_t>(run.before.size());
}

// Goes through the record's runs a block of nearby runs at a time: reads the
// block (from its first run's first byte to its last run's last) from the
// file and hands it to use with its runs (use says false to stop). False
// when reading failed.
template <class Use>
bool forEachBlock(int fd, const UndoRecord& record, Use use) {
    const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(kBlockBytes);
    std::vector<UndoRecord::Run> runs;
    UndoRecord::Cursor cursor(record);
    UndoRecord::Run run;
    for (bool more = cursor.next(run); more;) {
        runs.assign(1, run);
        const int64_t begin = run.pos;
        int64_t end = runEnd(run);
        while ((more = cursor.next(run)) && run.pos - end <= kJoinGap &&
               runEnd(run) - begin <= kBlockBytes) {
            runs.push_back(run);
            end = runEnd(run);
        }
        const std::span<uint8_t> block(buffer.get(), static_cast<size_t>(end - begin));
        if (!readAllAt(fd, block.data(), block.size(), begin - 1)) return false;
        if (!use(begin, block, std::span<const UndoRecord::Run>(runs))) return true;
    }
    return true;
}

// The bytes of a run in the block that begins at begin.
std::span<uint8_t> runIn(int64_t begin, std::span<uint8_t> block, const UndoRecord::Run& run) {
    return block.subspan(static_cast<size_t>(run.pos - begin), run.before.size());
}

// The blocks written since the last start of writing out, once they reach
// this many bytes, are started on their way to the disk: each start hands
// the disk one batch of requests.
constexpr int64_t kWriteOutBytes = 8 << 20;

// Writes the runs' before or after bytes into the file.
bool writeRuns(int fd, const UndoRecord& record, bool after) {
    bool written = true;
    int64_t notOut = -1;  // the first byte written and not yet started out; -1: none
    const bool read = forEachBlock(fd, record, [&](int64_t begin, std::span<uint8_t> block,
                                                   std::span<const UndoRecord::Run> runs) {
        for (const UndoRecord::Run& r : runs) {
            const auto bytes = after ? r.after : r.before;
            std::copy(bytes.begin(), bytes.end(), runIn(begin, block, r).begin());
        }
        written = writeAllAt(fd, block.data(), block.size(), begin - 1);
        // Starts writing the blocks out, so that the disk works while the
        // next ones are patched; the data sync after the last one waits for
        // what is left. A hint: errors show at the sync.
        if (notOut < 0) notOut = begin;
        const int64_t end = begin + static_cast<int64_t>(block.size());
        if (written && end - notOut >= kWriteOutBytes) {
            ::sync_file_range(fd, notOut - 1, end - notOut, SYNC_FILE_RANGE_WRITE);
            notOut = -1;
        }
        return written;
    });
    return read && written;
}

// The record's bytes, or nothing (reason set) when it cannot be read as a
// regular file of a sensible size.
std::optional<std::string> readRecordBytes(const std::string& recordPath, std::string& reason) {
    const Fd fd(::open(recordPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > kMaxRecordBytes) {
        reason =
            fd.fd < 0 && errno != ELOOP ? analysis::errnoReason(errno) : std::string(kNotRegular);
        return std::nullopt;
    }
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    if (!bytes.empty() &&
        !readAllAt(fd.fd, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), 0)) {
        reason = analysis::errnoReason(errno);
        return std::nullopt;
    }
    return bytes;
}

// Why the record does not fit the file open at fd; empty when it does: the
// same length, and every run holding its before or its after bytes.
std::string misfit(int fd, const UndoRecord& record) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size != record.fileSize) return std::string(kSizeDiffers);
    bool fits = true;
    const bool read = forEachBlock(fd, record, [&](int64_t begin, std::span<uint8_t> block,
                                                   std::span<const UndoRecord::Run> runs) {
        for (const UndoRecord::Run& r : runs) {
            const auto now = runIn(begin, block, r);
            fits = fits && (std::ranges::equal(now, r.before) || std::ranges::equal(now, r.after));
        }
        return fits;
    });
    if (!read) return analysis::errnoReason(errno);
    return fits ? std::string() : std::string(kBytesDiffer);
}

}  // namespace

Recovery recoverInPlace(const std::string& path, cutsplice::LogSink& log) {
    const std::string recordPath = undoRecordPath(path);
    struct stat st {};
    if (::lstat(recordPath.c_str(), &st) != 0) return Recovery::None;
    std::string reason;
    const auto bytes = readRecordBytes(recordPath, reason);
    if (!bytes)
        return log.mesOut(texts::withReason(texts::kRecordMismatch, reason)), Recovery::Refused;
    UndoRecord record;
    switch (readUndoRecord(*bytes, record)) {
        case RecordRead::Torn:
            // Written up to a crash: the file was not touched before it was whole.
            if (::unlink(recordPath.c_str()) != 0)
                return log.mesOut(
                           texts::withReason(texts::kRecordMismatch, analysis::errnoReason(errno))),
                       Recovery::Refused;
            syncFolder(recordPath);
            log.mesOut(texts::withReason(texts::kTornRecordRemoved, recordPath));
            return Recovery::TornRemoved;
        case RecordRead::Malformed:
            return log.mesOut(texts::withReason(texts::kRecordMismatch, kMalformed)),
                   Recovery::Refused;
        case RecordRead::Complete:
            break;
    }
    const Fd fd(openFileForChange(path, reason));
    if (fd.fd < 0)
        return log.mesOut(texts::withReason(texts::kRecordMismatch, reason)), Recovery::Refused;
    if (const std::string why = misfit(fd.fd, record); !why.empty())
        return log.mesOut(texts::withReason(texts::kRecordMismatch, why)), Recovery::Refused;
    if (!writeRuns(fd.fd, record, false) || ::fdatasync(fd.fd) != 0)
        return log.mesOut(texts::withReason(texts::kRecordMismatch, analysis::errnoReason(errno))),
               Recovery::Refused;
    ::unlink(recordPath.c_str());
    syncFolder(recordPath);
    log.mesOut(texts::withReason(texts::kRestored, recordPath));
    return Recovery::Restored;
}

bool writeUndoRecord(const std::string& path, const UndoRecord& record, std::string* reason) {
    const std::string recordPath = undoRecordPath(path);
    const std::string header = record.header();
    const std::string_view runs = record.runs();
    // O_EXCL: never over another record, never through a link.
    const Fd fd(
        ::open(recordPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    bool ok = fd.fd >= 0 &&
              writeAllAt(fd.fd, reinterpret_cast<const uint8_t*>(header.data()), header.size(), 0) &&
              writeAllAt(fd.fd, reinterpret_cast<const uint8_t*>(runs.data()), runs.size(),
                         static_cast<int64_t>(header.size())) &&
              ::fdatasync(fd.fd) == 0;
    if (!ok) {
        if (reason) *reason = analysis::errnoReason(errno);
        if (fd.fd >= 0) ::unlink(recordPath.c_str());
        return false;
    }
    syncFolder(recordPath);
    return true;
}

bool changeInPlace(const std::string& path, const UndoRecord& record, cutsplice::LogSink& log) {
    std::string reason;
    const Fd fd(openFileForChange(path, reason));
    if (fd.fd < 0) return log.mesOut(texts::withReason(texts::kWriteFailed, reason)), false;
    struct stat st {};
    if (::fstat(fd.fd, &st) != 0 || st.st_size != record.fileSize)
        return log.mesOut(texts::withReason(texts::kWriteFailed, kSizeDiffers)), false;
    if (!writeUndoRecord(path, record, &reason))
        return log.mesOut(texts::withReason(texts::kRecordFailed, reason)), false;
    if (!writeRuns(fd.fd, record, true) || ::fdatasync(fd.fd) != 0) {
        reason = analysis::errnoReason(errno);
        // Put back what was written; the record stays when even that fails.
        if (writeRuns(fd.fd, record, false) && ::fdatasync(fd.fd) == 0) {
            ::unlink(undoRecordPath(path).c_str());
            syncFolder(path);
            return log.mesOut(texts::withReason(texts::kWriteFailed, reason)), false;
        }
        return log.mesOut(texts::withReason(texts::kInPlaceFailed, reason)), false;
    }
    ::unlink(undoRecordPath(path).c_str());
    syncFolder(path);
    log.mesOut(path + std::string(texts::kChangedInPlace));
    return true;
}

}  // namespace splicora::level
