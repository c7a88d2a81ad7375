#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "posix_writer.h"
#include "texts.h"

namespace splicora::analysis {

std::string errnoReason(int err) {
    switch (err) {
        case ENOENT:
            return "ファイルが見つかりません";
        case EACCES:
        case EPERM:
            return "アクセスが拒否されました";
        case EISDIR:
            return "フォルダーです";
        case ENOSPC:
        case EDQUOT:
            return "ディスクの空き容量が足りません";
        case EFBIG:
            return "ファイルが大きすぎます";
        case EROFS:
            return "読み取り専用の場所です";
        case ENAMETOOLONG:
            return "パスが長すぎます";
        case ENOTDIR:
            return "フォルダーが見つかりません";
        default:
            return std::strerror(err);
    }
}

namespace {

using texts::kBadPath;
using texts::kShrunk;

// A reader over a POSIX file descriptor with one read-ahead window: the scan
// reads 4 bytes per frame in rising order, the trailer search 4 bytes per
// position in falling order; both are served from the window.
class PosixReader : public ByteReader {
  public:
    PosixReader(int fd, int64_t size, uint32_t permissions)
        : m_fd(fd), m_size(size), m_permissions(permissions) {}
    ~PosixReader() override { ::close(m_fd); }

    int64_t size() const override { return m_size; }
    uint32_t permissions() const override { return m_permissions; }
    std::string error() const override { return m_error; }
    int fd() const { return m_fd; }

    // Reads of the twin go to the same open file (a duplicate descriptor and
    // positioned reads), so a file renamed or replaced meanwhile is not seen.
    std::unique_ptr<ByteReader> twin() const override {
        const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) return nullptr;
        return std::make_unique<PosixReader>(fd, m_size, m_permissions);
    }

    bool read(int64_t pos, uint8_t* out, size_t n) override {
        std::memset(out, 0, n);
        // Only the part of [pos, pos + n) that lies inside the file is read;
        // bytes the file no longer holds stay zero.
        const int64_t first = std::max<int64_t>(pos, 1);
        const int64_t last = std::min<int64_t>(pos + static_cast<int64_t>(n) - 1, m_size);
        if (first > last) return true;
        uint8_t* dst = out + (first - pos);
        const auto count = static_cast<size_t>(last - first + 1);
        if (count > kWindow / 2) return preadUpTo(first, dst, count) >= 0;
        if (first < m_winPos || last >= m_winPos + static_cast<int64_t>(m_winLen)) {
            if (!fill(first, last)) return false;
        }
        const int64_t from = std::max(first, m_winPos);
        const int64_t to = std::min(last, m_winPos + static_cast<int64_t>(m_winLen) - 1);
        if (from <= to) {
            std::memcpy(dst + (from - first), m_window.data() + (from - m_winPos),
                        static_cast<size_t>(to - from + 1));
        }
        return true;
    }

    bool readExact(int64_t pos, uint8_t* out, size_t n) override {
        if (pos < 1 || pos - 1 + static_cast<int64_t>(n) > m_size) {
            m_error = std::string(kShrunk);
            return false;
        }
        const int64_t got = preadUpTo(pos, out, n);
        if (got < 0) return false;
        if (got < static_cast<int64_t>(n)) {
            m_error = std::string(kShrunk);
            return false;
        }
        return true;
    }

  private:
    // Small enough to stay in the processor's cache between the system's copy
    // and the scan's reads, and to cost few fresh pages.
    static constexpr size_t kWindow = 128 * 1024;

    bool fill(int64_t first, int64_t last) {
        m_window.resize(kWindow);
        // Reading forward keeps the window ahead; reading backward (below the
        // current window) keeps it behind.
        int64_t start = first;
        if (m_winLen > 0 && first < m_winPos) {
            start = std::max<int64_t>(1, last - static_cast<int64_t>(kWindow) + 1);
        }
        const auto len = static_cast<size_t>(std::min<int64_t>(kWindow, m_size - start + 1));
        // Only the bytes that arrive count: a file that shrank leaves the
        // window short, never holding bytes of an earlier window.
        m_winLen = 0;
        const int64_t got = preadUpTo(start, m_window.data(), len);
        if (got < 0) return false;
        m_winPos = start;
        m_winLen = static_cast<size_t>(got);
        return true;
    }

    // Reads up to count bytes from pos; fewer when the file ends first.
    // Returns the number read, or -1 on a read error.
    int64_t preadUpTo(int64_t pos, uint8_t* dst, size_t count) {
        size_t done = 0;
        while (done < count) {
            const ssize_t r =
                ::pread(m_fd, dst + done, count - done, static_cast<off_t>(pos - 1 + done));
            if (r < 0) {
                if (errno == EINTR) continue;
                m_error = errnoReason(errno);
                return -1;
            }
            if (r == 0) break;
            done += static_cast<size_t>(r);
        }
        return static_cast<int64_t>(done);
    }

    int m_fd;
    int64_t m_size;
    uint32_t m_permissions;
    std::string m_error;
    std::vector<uint8_t> m_window;
    int64_t m_winPos = 0;
    size_t m_winLen = 0;
};

class PosixFileSystem : public FileSystem {
  public:
    std::unique_ptr<ByteReader> openReader(const std::string& path, OpenError& err) override {
        err.message.clear();
        if (hasNul(path) || path.empty()) {
            err.message = std::string(kBadPath);
            return nullptr;
        }
        // Without O_NONBLOCK, opening a FIFO waits for a writer and some
        // devices wait for a medium; only regular files are read, and for
        // them the flag is cleared again.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            err.message = errnoReason(errno);
            return nullptr;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            err.message =
                S_ISDIR(st.st_mode) ? errnoReason(EISDIR) : std::string(texts::kNotRegularFile);
            ::close(fd);
            return nullptr;
        }
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            err.message = errnoReason(errno);
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<PosixReader>(fd, static_cast<int64_t>(st.st_size),
                                             static_cast<uint32_t>(st.st_mode & 0777));
    }

    std::unique_ptr<ByteWriter> createWriter(const std::string& target, OpenError& err) override {
        return createPosixWriter(target, err);
    }

    bool sameFile(const std::string& a, const std::string& b) override {
        if (hasNul(a) || hasNul(b)) return false;
        struct stat sa {
        }, sb{};
        if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }

    bool exists(const std::string& path) override {
        if (hasNul(path)) return false;
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    }

    bool removeFile(const std::string& path) override {
        return !hasNul(path) && ::unlink(path.c_str()) == 0;
    }
};

// Why a copy stopped: the reader's or the writer's own reason.
bool copyFailed(std::string* reason, const std::string& why) {
    if (reason) *reason = why;
    return false;
}

}  // namespace

bool ByteReader::readExact(int64_t pos, uint8_t* out, size_t n) {
    if (pos < 1 || pos - 1 + static_cast<int64_t>(n) > size()) return false;
    return read(pos, out, n);
}

FileSystem& realFileSystem() {
    static PosixFileSystem fs;
    return fs;
}


namespace {

enum class KernelCopy { Done, NotHere, Failed };

// Copies count bytes from reader position pos to the writer's file inside the
// kernel, without passing them through this process. NotHere, with nothing
// copied, where the kernel cannot (not two real files, another file system,
// an old kernel).
KernelCopy kernelCopy(ByteReader& reader, int64_t pos, int64_t count, ByteWriter& writer,
                      std::string* reason) {
    auto* pr = dynamic_cast<PosixReader*>(&reader);
    const int outFd = posixWriterFd(writer);
    if (!pr || outFd < 0 || pos < 1 || pos - 1 + count > pr->size()) return KernelCopy::NotHere;
    off_t in = static_cast<off_t>(pos - 1);
    int64_t left = count;
    while (left > 0) {
        const ssize_t c = ::copy_file_range(pr->fd(), &in, outFd, nullptr,
                                            static_cast<size_t>(std::min<int64_t>(left, 1 << 30)), 0);
        if (c < 0) {
            if (errno == EINTR) continue;
            if (left == count && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                                  errno == EOPNOTSUPP))
                return KernelCopy::NotHere;
            copyFailed(reason, errnoReason(errno));
            return KernelCopy::Failed;
        }
        if (c == 0) {
            copyFailed(reason, std::string(kShrunk));
            return KernelCopy::Failed;
        }
        left -= c;
    }
    return KernelCopy::Done;
}

// Copies through this process, a chunk at a time.
bool bufferedCopy(ByteReader& reader, int64_t pos, int64_t count, ByteWriter& writer,
                  std::string* reason, const CopyHook& hook) {
    constexpr size_t kChunk = 1 << 20;
    std::vector<uint8_t> buf(
        static_cast<size_t>(std::min<int64_t>(kChunk, std::max<int64_t>(count, 0))));
    int64_t done = 0;
    while (done < count) {
        const auto n = static_cast<size_t>(std::min<int64_t>(kChunk, count - done));
        if (!reader.readExact(pos + done, buf.data(), n)) return copyFailed(reason, reader.error());
        if (hook) hook(pos + done, std::span<uint8_t>(buf.data(), n));
        if (!writer.write(buf.data(), n)) return copyFailed(reason, writer.error());
        done += static_cast<int64_t>(n);
    }
    return true;
}

}  // namespace

bool copyRange(ByteReader& reader, int64_t pos, int64_t count, ByteWriter& writer,
               std::string* reason, const CopyHook& hook) {
    if (reason) reason->clear();
    // Between two real files the kernel copies without passing the bytes
    // through this process. From an offset off a page boundary (a cut starts
    // at a frame) the kernel copy is slower on ext4 than the buffered loop,
    // so it is used for page-aligned ranges only.
    constexpr int64_t kPage = 4096;
    if (!hook && (pos - 1) % kPage == 0) {
        const KernelCopy k = kernelCopy(reader, pos, count, writer, reason);
        if (k != KernelCopy::NotHere) return k == KernelCopy::Done;
    }
    return bufferedCopy(reader, pos, count, writer, reason, hook);
}

bool copyRangeInKernel(ByteReader& reader, int64_t pos, int64_t count, ByteWriter& writer,
                       std::string* reason) {
    if (reason) reason->clear();
    const KernelCopy k = kernelCopy(reader, pos, count, writer, reason);
    if (k != KernelCopy::NotHere) return k == KernelCopy::Done;
    return bufferedCopy(reader, pos, count, writer, reason, {});
}

}  // namespace splicora::analysis
