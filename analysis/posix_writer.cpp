// The real files' writer: a temporary file beside the target, made, synced,
// renamed and removed by the folder's descriptor; the temporary files a
// signal would leave behind; the folder and file-system syncs.
#include "posix_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>
#include <string_view>

#include "texts.h"

namespace splicora::analysis {

namespace {

using texts::kBadPath;

// Temporary files that are being written, for removal when a signal ends the
// program. Each is named by its folder's descriptor and its short name, which
// live in fixed places so that a signal handler can read them without
// allocating; a slot is read only while its state says Live. The slots come
// in blocks, and a block more is added (never removed) whenever every slot is
// taken, so that a split into hundreds of pieces leaves none of them behind.
class LiveTemporaries {
  public:
    // Returns the slot that now holds the file, or -1 when the name does not
    // fit (or no memory is left for more slots): that file is then not
    // removed on a signal.
    int add(int folder, const std::string& name) {
        if (name.size() >= kNameBytes) return -1;
        for (;;) {
            int index = 0;
            Block* last = nullptr;
            for (Block* b = &m_first; b != nullptr; last = b, b = b->next.load()) {
                for (Slot& slot : b->slots) {
                    int expected = kFree;
                    if (slot.state.compare_exchange_strong(expected, kFilling)) {
                        slot.folder = folder;
                        std::memcpy(slot.name, name.c_str(), name.size() + 1);
                        slot.state.store(kLive);
                        return index;
                    }
                    ++index;
                }
            }
            auto* more = new (std::nothrow) Block;
            if (more == nullptr) return -1;
            Block* none = nullptr;
            if (!last->next.compare_exchange_strong(none, more)) delete more;  // another was quicker
        }
    }
    void remove(int slot) {
        if (slot < 0) return;
        Block* b = &m_first;
        for (; slot >= kBlockSlots; slot -= kBlockSlots) b = b->next.load();
        b->slots[static_cast<size_t>(slot)].state.store(kFree);
    }
    void unlinkAll() noexcept {
        for (Block* b = &m_first; b != nullptr; b = b->next.load()) {
            for (auto& s : b->slots) {
                if (s.state.load() == kLive) ::unlinkat(s.folder, s.name, 0);
            }
        }
    }

  private:
    static constexpr int kBlockSlots = 64;
    static constexpr size_t kNameBytes = 64;
    enum : int { kFree, kFilling, kLive };
    struct Slot {
        std::atomic<int> state{kFree};
        int folder = -1;
        char name[kNameBytes];
    };
    struct Block {
        std::array<Slot, kBlockSlots> slots{};
        std::atomic<Block*> next{nullptr};
    };
    static_assert(std::atomic<int>::is_always_lock_free);
    static_assert(std::atomic<Block*>::is_always_lock_free);
    Block m_first;
};

LiveTemporaries g_live;

// The process's umask, read without changing it (umask() can only be read by
// setting it, which would race with files other threads create). Where the
// system does not tell, the strictest mask is assumed. One plain read of the
// status file, near whose top the line stands: a stream parsing it line by
// line cost ten times as much, which told with many outputs in a row.
mode_t currentUmask() {
    std::array<char, 4096> status{};
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 077;
    const ssize_t n = ::read(fd, status.data(), status.size() - 1);
    ::close(fd);
    const char* line = n > 0 ? std::strstr(status.data(), "\nUmask:") : nullptr;
    unsigned mask = 0;
    if (!line || std::sscanf(line + 1, "Umask: %o", &mask) != 1) return 077;
    return static_cast<mode_t>(mask & 0777);
}

// A writer that works inside the target's folder by the folder's descriptor:
// the temporary file is made, renamed to the target and removed there, so
// all of it follows the folder when the folder is renamed meanwhile.
class PosixWriter : public ByteWriter {
  public:
    // existingBits < 0: the target is no regular file yet and gets newBits.
    PosixWriter(int folder, int fd, std::string tmp, std::string leaf, int existingBits,
                mode_t newBits)
        : m_folder(folder),
          m_fd(fd),
          m_tmp(std::move(tmp)),
          m_leaf(std::move(leaf)),
          m_existingBits(existingBits),
          m_newBits(newBits),
          m_slot(g_live.add(m_folder, m_tmp)) {}
    ~PosixWriter() override {
        abort();
        ::close(m_folder);
    }

    int fd() const { return m_fd; }
    std::string error() const override { return m_error; }
    void limitPermissions(uint32_t bits) override { m_newBits &= static_cast<mode_t>(bits & 0777); }
    void refuseReplace() override { m_noReplace = true; }
    bool replaceRefused() const override { return m_replaceRefused; }

    bool write(const uint8_t* data, size_t n) override {
        if (m_fd < 0 || !writeAll(data, n, kAppend)) return false;
        m_appended += static_cast<int64_t>(n);
        if (m_writeBehind) writeOutBehind();
        return true;
    }

    bool canRewrite() const override { return true; }
    bool rewrite(int64_t pos, const uint8_t* data, size_t n) override {
        return m_fd >= 0 && pos >= 1 && writeAll(data, n, pos);
    }

    // Starts writing the data out and closes the file; commit() waits for
    // the data later. Many outputs finished one after another are then
    // written out side by side instead of one at a time.
    bool finish() override {
        if (m_finished) return true;
        if (m_fd < 0) return false;
        setMode();
        ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);  // a hint: errors show at commit
        if (!closeFile()) return false;
        m_finished = true;
        return true;
    }

    // Data first, then the name: the file is on the disk before it takes the
    // target's place, and the folder is written out after the rename.
    bool commit() override {
        if (!m_finished) {
            if (m_fd < 0) return false;
            setMode();
            if (!dataSync(m_fd) || !closeFile()) return false;
        } else if (!m_writtenOut) {
            // The file was closed by finish(): opened again to wait for its data.
            if (m_tmp.empty()) return false;
            const int fd = ::openat(m_folder, m_tmp.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0) {
                const int err = errno;
                abort();
                return fail(err);
            }
            const bool synced = dataSync(fd);
            ::close(fd);
            if (!synced) return false;
        }
        if (const int err = publish(); err != 0) {
            m_replaceRefused = m_noReplace && err == EEXIST;
            abort();
            return fail(err);
        }
        g_live.remove(m_slot);
        m_slot = -1;
        m_tmp.clear();
        // Makes the rename survive a crash. Best effort: the file is in place
        // whatever this returns (a folder opened without read access cannot
        // be synced). Deferred, the caller does it once for many outputs.
        if (!m_deferFolderSync) ::fsync(m_folder);
        return true;
    }

    void writeBehind() override { m_writeBehind = true; }
    void deferFolderSync() override { m_deferFolderSync = true; }
    void startWriteOut() override {
        if (m_fd >= 0) ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    void dataWrittenOut() override { m_writtenOut = m_finished && !m_tmp.empty(); }

    void abort() override {
        m_finished = false;
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (!m_tmp.empty()) {
            ::unlinkat(m_folder, m_tmp.c_str(), 0);
            m_tmp.clear();
        }
        g_live.remove(m_slot);
        m_slot = -1;
    }

  private:
    static constexpr int64_t kAppend = 0;

    // Gives the temporary file the target's name: over whatever is there, or,
    // when replacing is refused, only where nothing is. Returns 0 or errno.
    int publish() {
        const char* tmp = m_tmp.c_str();
        const char* leaf = m_leaf.c_str();
        if (!m_noReplace) return ::renameat(m_folder, tmp, m_folder, leaf) == 0 ? 0 : errno;
        if (::renameat2(m_folder, tmp, m_folder, leaf, RENAME_NOREPLACE) == 0) return 0;
        if (errno != EINVAL && errno != ENOSYS) return errno;
        // A file system without that rename: a second name for the file,
        // which fails where the target exists, and the temporary name dropped.
        if (::linkat(m_folder, tmp, m_folder, leaf, 0) == 0) {
            ::unlinkat(m_folder, tmp, 0);
            m_tmp.clear();
            return 0;
        }
        if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return errno;
        // Nor any hard links (FAT on an old kernel): the target is looked
        // for right before the rename, the narrowest gap this system leaves.
        struct stat st {};
        if (::fstatat(m_folder, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
        return ::renameat(m_folder, tmp, m_folder, leaf) == 0 ? 0 : errno;
    }

    // Writes all n bytes: appended (pos kAppend) or from the 1-based position pos.
    bool writeAll(const uint8_t* data, size_t n, int64_t pos) {
        size_t done = 0;
        while (done < n) {
            const ssize_t w = pos == kAppend ? ::write(m_fd, data + done, n - done)
                                             : ::pwrite(m_fd, data + done, n - done,
                                                        static_cast<off_t>(pos - 1 + done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return fail(errno);
            }
            done += static_cast<size_t>(w);
        }
        return true;
    }

    // Starts writing out each whole window of appended bytes and waits for
    // the window before it: two windows at most are unwritten or on their way.
    void writeOutBehind() {
        constexpr int64_t kWindow = int64_t{8} << 20;
        while (m_appended - m_writingFrom >= kWindow) {
            ::sync_file_range(m_fd, m_writingFrom, kWindow, SYNC_FILE_RANGE_WRITE);
            if (m_writingFrom >= kWindow)
                ::sync_file_range(m_fd, m_writingFrom - kWindow, kWindow,
                                  SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                      SYNC_FILE_RANGE_WAIT_AFTER);
            m_writingFrom += kWindow;
        }
    }

    bool fail(int err) {
        m_error = errnoReason(err);
        return false;
    }

    int m_folder;  // the target's folder, open for the writer's whole life
    // The target's permission bits on the temporary file. A file system
    // without modes (FAT) refuses fchmod; the file is still written.
    void setMode() {
        ::fchmod(m_fd, m_existingBits >= 0 ? static_cast<mode_t>(m_existingBits) : m_newBits);
    }

    // Closes the temporary file; on failure it is dropped.
    bool closeFile() {
        const int closed = ::close(m_fd);
        const int closeErr = errno;
        m_fd = -1;
        if (closed == 0) return true;
        abort();
        return fail(closeErr);
    }

    // fdatasync; on failure the temporary file is dropped.
    bool dataSync(int fd) {
        if (::fdatasync(fd) == 0) return true;
        const int err = errno;
        abort();
        return fail(err);
    }

    int m_fd;
    std::string m_tmp;   // the temporary file's name in the folder; empty once gone
    std::string m_leaf;  // the target's name in the folder
    int m_existingBits;
    mode_t m_newBits;
    int m_slot;
    std::string m_error;
    bool m_noReplace = false;
    bool m_replaceRefused = false;
    bool m_deferFolderSync = false;  // the caller writes the folder out after commit()
    bool m_writtenOut = false;       // the caller wrote the finished data out (FileSystemSync)
    bool m_finished = false;  // closed by finish(): commit() opens it again to sync
    bool m_writeBehind = false;  // see writeBehind()
    int64_t m_appended = 0;      // bytes appended so far
    int64_t m_writingFrom = 0;   // where the window not yet sent to the disk begins
};

// The temporary file's name: short and of fixed length, so that a target
// whose name is as long as the file system allows can still be written.
constexpr std::string_view kTemporaryPrefix = ".splicora-";
constexpr int kTemporaryRandomChars = 6;

// Makes a new, empty temporary file in the folder (never one that exists, and
// never through a link). Returns its descriptor and sets name, or -1 with errno.
int makeTemporary(int folder, std::string& name) {
    static constexpr std::string_view kChars =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::random_device random;  // made once per thread: many outputs in a row
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = std::string(kTemporaryPrefix);
        for (int i = 0; i < kTemporaryRandomChars; ++i) name += kChars[random() % kChars.size()];
        const int fd = ::openat(folder, name.c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Opens a folder for a writer: for reading where allowed (so that it can be
// synced), otherwise only as a place to make names in.
int openFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) return fd;
    return ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

std::unique_ptr<ByteWriter> createPosixWriter(const std::string& target, OpenError& err) {
    err.message.clear();
    const auto slash = target.find_last_of('/');
    const std::string folderPath = slash == std::string::npos ? std::string(".")
                                   : slash == 0               ? std::string("/")
                                                              : target.substr(0, slash);
    const std::string leaf = slash == std::string::npos ? target : target.substr(slash + 1);
    if (hasNul(target) || leaf.empty() || leaf == "." || leaf == "..") {
        err.message = std::string(kBadPath);
        return nullptr;
    }
    const int folder = openFolder(folderPath);
    if (folder < 0) {
        err.message = errnoReason(errno);
        return nullptr;
    }
    std::string tmp;
    const int fd = makeTemporary(folder, tmp);
    if (fd < 0) {
        err.message = errnoReason(errno);
        ::close(folder);
        return nullptr;
    }
    // An existing regular target keeps its permission bits (not set-id or
    // sticky: those belong to that file, not to a copy). A link is not
    // followed: the rename replaces the link, not the file it names, so
    // the new file is made as any new one.
    struct stat st {};
    const int existingBits =
        ::fstatat(folder, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            ? static_cast<int>(st.st_mode & 0777)
            : -1;
    const mode_t newBits = 0666 & ~currentUmask();
    return std::make_unique<PosixWriter>(folder, fd, std::move(tmp), leaf, existingBits,
                                         newBits);
}

int posixWriterFd(ByteWriter& writer) {
    auto* w = dynamic_cast<PosixWriter*>(&writer);
    return w ? w->fd() : -1;
}

void removeLiveTemporaryFiles() noexcept { g_live.unlinkAll(); }

namespace {

// Opens the folder holding path; -1 when it cannot.
int openFolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

void syncFolderOf(const std::string& path) {
    const int fd = openFolderOf(path);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

FileSystemSync::FileSystemSync(const std::string& path) : m_fd(openFolderOf(path)) {}

FileSystemSync::~FileSystemSync() {
    if (m_fd >= 0) ::close(m_fd);
}

bool FileSystemSync::sync() { return m_fd >= 0 && ::syncfs(m_fd) == 0; }

}  // namespace splicora::analysis
