#include "in_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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

// Stretches closer than this are written back as one block with the bytes
// between them, and a block grows to at most kBlockBytes: a whole file's
// edit (a stretch in every frame) takes a few large writes instead of one
// small write per frame.
constexpr int64_t kJoinGap = 64 * 1024;
constexpr int64_t kBlockBytes = 1 << 20;

// Writes the stretches' before or after bytes: each block of nearby
// stretches is read, patched and written back whole.
bool writeStretches(int fd, const std::vector<Change>& changes, bool after) {
    std::vector<uint8_t> block;
    for (size_t i = 0; i < changes.size();) {
        const int64_t begin = changes[i].pos;
        size_t j = i + 1;
        int64_t end = begin + changes[i].length;
        while (j < changes.size() && changes[j].pos - end <= kJoinGap &&
               changes[j].pos + changes[j].length - begin <= kBlockBytes) {
            end = changes[j].pos + changes[j].length;
            ++j;
        }
        block.resize(static_cast<size_t>(end - begin));
        if (j - i > 1 && !readAllAt(fd, block.data(), block.size(), begin - 1)) return false;
        for (; i < j; ++i) {
            const auto bytes = after ? changes[i].after() : changes[i].before();
            std::copy(bytes.begin(), bytes.end(), block.begin() + (changes[i].pos - begin));
        }
        if (!writeAllAt(fd, block.data(), block.size(), begin - 1)) return false;
    }
    return true;
}

// The record's text, or nothing (reason set) when it cannot be read as a
// regular file of a sensible size.
std::optional<std::string> readRecordText(const std::string& recordPath, std::string& reason) {
    const Fd fd(::open(recordPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > kMaxRecordBytes) {
        reason =
            fd.fd < 0 && errno != ELOOP ? analysis::errnoReason(errno) : std::string(kNotRegular);
        return std::nullopt;
    }
    std::string text(static_cast<size_t>(st.st_size), '\0');
    if (!text.empty() &&
        !readAllAt(fd.fd, reinterpret_cast<uint8_t*>(text.data()), text.size(), 0)) {
        reason = analysis::errnoReason(errno);
        return std::nullopt;
    }
    return text;
}

// Why the record does not fit the file open at fd; empty when it does: the
// same length, and every stretch holding its before or its after bytes.
std::string misfit(int fd, const UndoRecord& record) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size != record.fileSize) return std::string(kSizeDiffers);
    std::vector<uint8_t> now;
    for (const Change& c : record.changes) {
        now.resize(c.length);
        if (!readAllAt(fd, now.data(), now.size(), c.pos - 1)) return analysis::errnoReason(errno);
        if (!std::ranges::equal(now, c.before()) && !std::ranges::equal(now, c.after()))
            return std::string(kBytesDiffer);
    }
    return {};
}

}  // namespace

Recovery recoverInPlace(const std::string& path, cutsplice::LogSink& log) {
    const std::string recordPath = undoRecordPath(path);
    struct stat st {};
    if (::lstat(recordPath.c_str(), &st) != 0) return Recovery::None;
    std::string reason;
    const auto text = readRecordText(recordPath, reason);
    if (!text)
        return log.mesOut(texts::withReason(texts::kRecordMismatch, reason)), Recovery::Refused;
    UndoRecord record;
    switch (readUndoRecord(*text, record)) {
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
    if (!writeStretches(fd.fd, record.changes, false) || ::fdatasync(fd.fd) != 0)
        return log.mesOut(texts::withReason(texts::kRecordMismatch, analysis::errnoReason(errno))),
               Recovery::Refused;
    ::unlink(recordPath.c_str());
    syncFolder(recordPath);
    log.mesOut(texts::withReason(texts::kRestored, recordPath));
    return Recovery::Restored;
}

bool writeUndoRecord(const std::string& path, int64_t fileSize, const LevelEdit& edit,
                     std::string* reason) {
    const std::string recordPath = undoRecordPath(path);
    const std::string text = undoRecordText({fileSize, edit.changes});
    // O_EXCL: never over another record, never through a link.
    const Fd fd(
        ::open(recordPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    bool ok = fd.fd >= 0 &&
              writeAllAt(fd.fd, reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0) &&
              ::fdatasync(fd.fd) == 0;
    if (!ok) {
        if (reason) *reason = analysis::errnoReason(errno);
        if (fd.fd >= 0) ::unlink(recordPath.c_str());
        return false;
    }
    syncFolder(recordPath);
    return true;
}

bool changeInPlace(const std::string& path, int64_t fileSize, const LevelEdit& edit,
                   cutsplice::LogSink& log) {
    std::string reason;
    const Fd fd(openFileForChange(path, reason));
    if (fd.fd < 0) return log.mesOut(texts::withReason(texts::kWriteFailed, reason)), false;
    struct stat st {};
    if (::fstat(fd.fd, &st) != 0 || st.st_size != fileSize)
        return log.mesOut(texts::withReason(texts::kWriteFailed, kSizeDiffers)), false;
    if (!writeUndoRecord(path, fileSize, edit, &reason))
        return log.mesOut(texts::withReason(texts::kRecordFailed, reason)), false;
    if (!writeStretches(fd.fd, edit.changes, true) || ::fdatasync(fd.fd) != 0) {
        reason = analysis::errnoReason(errno);
        // Put back what was written; the record stays when even that fails.
        if (writeStretches(fd.fd, edit.changes, false) && ::fdatasync(fd.fd) == 0) {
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
