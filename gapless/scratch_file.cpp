/*
 * Keeps a growing byte store in a file without a name. create opens it with O_TMPFILE in the given
 * folder, or falls back to tmpfile(). append and read then work at explicit offsets through pwrite
 * and pread, with m_size marking the end. Each failure sets m_error for the caller to report.
 */
#include "scratch_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "file_io.h"

namespace splicora::gapless {

std::unique_ptr<ScratchFile> ScratchFile::create(const std::string& folder, std::string* error) {
    // An empty folder means the current directory.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // No unnamed files there: one of the system's temporary files,
        // already unlinked by tmpfile().
        if (FILE* f = std::tmpfile()) {
            // The duplicate descriptor keeps the file open after fclose closes the stream's own
            // descriptor.
            fd = ::fcntl(::fileno(f), F_DUPFD_CLOEXEC, 0);
            std::fclose(f);
        }
    }
    if (fd < 0) {
        *error = analysis::errnoReason(errno);
        return nullptr;
    }
    return std::unique_ptr<ScratchFile>(new ScratchFile(fd, folder));
}

std::unique_ptr<ScratchFile> ScratchFile::another(std::string* error) const {
    return create(m_folder, error);
}

ScratchFile::~ScratchFile() { ::close(m_fd); }

bool ScratchFile::append(const uint8_t* data, size_t n) {
    while (n > 0) {
        // Writes go at m_size and loop over partial writes. EINTR is retried, and a write of zero
        // bytes is reported as a full disk.
        const ssize_t w = ::pwrite(m_fd, data, n, off_t(m_size));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            m_error = analysis::errnoReason(w < 0 ? errno : ENOSPC);
            return false;
        }
        data += w;
        n -= size_t(w);
        m_size += w;
    }
    return true;
}

bool ScratchFile::read(int64_t offset, uint8_t* out, size_t n) {
    // Only bytes already appended can be read.
    if (offset < 0 || offset + int64_t(n) > m_size) return false;
    while (n > 0) {
        const ssize_t r = ::pread(m_fd, out, n, off_t(offset));
        if (r < 0 && errno == EINTR) continue;
        // A read of zero bytes inside the bounds is reported as an I/O error.
        if (r <= 0) {
            m_error = analysis::errnoReason(r < 0 ? errno : EIO);
            return false;
        }
        out += r;
        n -= size_t(r);
        offset += r;
    }
    return true;
}

}  // namespace splicora::gapless
