// A file without a name for the import's encoder frames: a long range is
// held on the disk, beside the output, not in memory. The system removes it
// when it is closed, however the program ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace splicora::gapless {

class ScratchFile {
  public:
    // In folder when its file system can make a file without a name there,
    // else among the system's temporary files. Nothing (error set) when
    // neither can be made.
    static std::unique_ptr<ScratchFile> create(const std::string& folder, std::string* error);
    // Another one where this one was asked for.
    std::unique_ptr<ScratchFile> another(std::string* error) const;
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    bool append(const uint8_t* data, size_t n);
    // n bytes from offset (from 0); false when they are not all there.
    bool read(int64_t offset, uint8_t* out, size_t n);
    int64_t size() const { return m_size; }
    // Why the last append or read failed, in words the user sees.
    const std::string& error() const { return m_error; }

  private:
    ScratchFile(int fd, std::string folder) : m_fd(fd), m_folder(std::move(folder)) {}
    int m_fd;
    std::string m_folder;
    int64_t m_size = 0;
    std::string m_error;
};

}  // namespace splicora::gapless
