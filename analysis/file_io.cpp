#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace splicora::analysis {

namespace {

std::string reasonFor(int err) {
    switch (err) {
        case ENOENT: return "ファイルが見つかりません";
        case EACCES:
        case EPERM: return "アクセスが拒否されました";
        case EISDIR: return "フォルダーです";
        case ENOSPC: return "ディスクの空き容量が足りません";
        case EROFS: return "読み取り専用の場所です";
        case ENAMETOOLONG: return "パスが長すぎます";
        case ENOTDIR: return "フォルダーが見つかりません";
        default: return std::strerror(err);
    }
}

// A reader over a POSIX file descriptor with one read-ahead window: the scan
// reads 4 bytes per frame in rising order, the trailer search 4 bytes per
// position in falling order; both are served from the window.
class PosixReader : public ByteReader {
public:
    PosixReader(int fd, int64_t size) : m_fd(fd), m_size(size) {}
    ~PosixReader() override { ::close(m_fd); }

    int64_t size() const override { return m_size; }
    int fd() const { return m_fd; }

    bool read(int64_t pos, uint8_t* out, size_t n) override {
        std::memset(out, 0, n);
        // Only the part of [pos, pos + n) that lies inside the file is read.
        const int64_t first = std::max<int64_t>(pos, 1);
        const int64_t last = std::min<int64_t>(pos + static_cast<int64_t>(n) - 1, m_size);
        if (first > last) return true;
        uint8_t* dst = out + (first - pos);
        const auto count = static_cast<size_t>(last - first + 1);
        if (count > kWindow / 2) return preadAll(first, dst, count);
        if (first < m_winPos || last >= m_winPos + static_cast<int64_t>(m_winLen)) {
            if (!fill(first, last)) return false;
        }
        std::memcpy(dst, m_window.data() + (first - m_winPos), count);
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
        m_winLen = 0;
        if (!preadAll(start, m_window.data(), len)) return false;
        m_winPos = start;
        m_winLen = len;
        return true;
    }

    bool preadAll(int64_t pos, uint8_t* dst, size_t count) {
        size_t done = 0;
        while (done < count) {
            const ssize_t r = ::pread(m_fd, dst + done, count - done, static_cast<off_t>(pos - 1 + done));
            if (r < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            if (r == 0) break;  // the file shrank: the rest reads as zero
            done += static_cast<size_t>(r);
        }
        return true;
    }

    int m_fd;
    int64_t m_size;
    std::vector<uint8_t> m_window;
    int64_t m_winPos = 0;
    size_t m_winLen = 0;
};

class PosixWriter : public ByteWriter {
public:
    PosixWriter(int fd, std::string tmp, std::string target)
        : m_fd(fd), m_tmp(std::move(tmp)), m_target(std::move(target)) {}
    ~PosixWriter() override { abort(); }

    int fd() const { return m_fd; }

    bool write(const uint8_t* data, size_t n) override {
        if (m_fd < 0) return false;
        size_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(m_fd, data + done, n - done);
            if (w < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += static_cast<size_t>(w);
        }
        return true;
    }

    bool commit() override {
        if (m_fd < 0) return false;
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        if (!closed || ::rename(m_tmp.c_str(), m_target.c_str()) != 0) {
            ::unlink(m_tmp.c_str());
            m_tmp.clear();
            return false;
        }
        m_tmp.clear();
        return true;
    }

    void abort() override {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (!m_tmp.empty()) {
            ::unlink(m_tmp.c_str());
            m_tmp.clear();
        }
    }

private:
    int m_fd;
    std::string m_tmp;
    std::string m_target;
};

// A path with a NUL byte would name another file once handed to the system
// (everything after the NUL is dropped), so such a path names no file at all.
bool hasNul(const std::string& path) { return path.find('\0') != std::string::npos; }

constexpr const char* kBadPath = "パスが正しくありません";

class PosixFileSystem : public FileSystem {
public:
    std::unique_ptr<ByteReader> openReader(const std::string& path, OpenError& err) override {
        err.message.clear();
        if (hasNul(path) || path.empty()) {
            err.message = kBadPath;
            return nullptr;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            err.message = reasonFor(errno);
            return nullptr;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            err.message = S_ISDIR(st.st_mode) ? reasonFor(EISDIR) : "通常のファイルではありません";
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<PosixReader>(fd, static_cast<int64_t>(st.st_size));
    }

    std::unique_ptr<ByteWriter> createWriter(const std::string& target, OpenError& err) override {
        err.message.clear();
        if (hasNul(target) || target.empty()) {
            err.message = kBadPath;
            return nullptr;
        }
        const auto slash = target.find_last_of('/');
        const std::string dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
        std::string tmpl = (slash == std::string::npos ? std::string() : dir) + "." + base + ".tmp-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        const int fd = ::mkstemp(buf.data());
        if (fd < 0) {
            err.message = reasonFor(errno);
            return nullptr;
        }
        // The new file gets the mode of the file it replaces, or the mode a
        // newly created file would get.
        struct stat st {};
        mode_t mode;
        if (::stat(target.c_str(), &st) == 0) {
            mode = st.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        ::fchmod(fd, mode);
        return std::make_unique<PosixWriter>(fd, std::string(buf.data()), target);
    }

    bool sameFile(const std::string& a, const std::string& b) override {
        if (hasNul(a) || hasNul(b)) return false;
        struct stat sa {}, sb {};
        if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }

    bool exists(const std::string& path) override {
        if (hasNul(path)) return false;
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    }
};

}  // namespace

FileSystem& realFileSystem() {
    static PosixFileSystem fs;
    return fs;
}

bool copyRange(ByteReader& reader, int64_t pos, int64_t count, ByteWriter& writer) {
    // Between two real files the kernel copies without passing the bytes
    // through this process. From an offset off a page boundary (a cut starts
    // at a frame) the kernel copy is slower on ext4 than the buffered loop,
    // so it is used for page-aligned ranges only.
    auto* pr = dynamic_cast<PosixReader*>(&reader);
    auto* pw = dynamic_cast<PosixWriter*>(&writer);
    constexpr int64_t kPage = 4096;
    if (pr && pw && pos >= 1 && (pos - 1) % kPage == 0 && pos - 1 + count <= pr->size()) {
        off_t in = static_cast<off_t>(pos - 1);
        int64_t left = count;
        while (left > 0) {
            const ssize_t c = ::copy_file_range(pr->fd(), &in, pw->fd(), nullptr,
                                                static_cast<size_t>(std::min<int64_t>(left, 1 << 30)), 0);
            if (c < 0) {
                if (errno == EINTR) continue;
                if (left == count && (errno == EXDEV || errno == ENOSYS || errno == EINVAL)) break;
                return false;
            }
            if (c == 0) return false;  // the source shrank under us
            left -= c;
        }
        if (left == 0) return true;
    }
    constexpr size_t kChunk = 1 << 20;
    std::vector<uint8_t> buf(static_cast<size_t>(std::min<int64_t>(kChunk, std::max<int64_t>(count, 0))));
    int64_t done = 0;
    while (done < count) {
        const auto n = static_cast<size_t>(std::min<int64_t>(kChunk, count - done));
        if (!reader.read(pos + done, buf.data(), n)) return false;
        if (!writer.write(buf.data(), n)) return false;
        done += static_cast<int64_t>(n);
    }
    return true;
}

}  // namespace splicora::analysis
