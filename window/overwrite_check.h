// A dry run of a cut or a write-back, to learn whether it would replace an
// existing file with different bytes. The core runs against this file system
// as it would against the real one: it reads the real files, and every file
// it would write is compared, byte for byte as it comes, with the file that
// already has that name. Nothing is written.
#pragma once

#include <string>
#include <vector>

#include "file_io.h"

namespace splicora::window {

class ComparingFileSystem : public analysis::FileSystem {
  public:
    explicit ComparingFileSystem(analysis::FileSystem& real) : m_real(real) {}

    std::unique_ptr<analysis::ByteReader> openReader(const std::string& path,
                                                     analysis::OpenError& err) override;
    // A writer that compares instead of writing; its commit() succeeds.
    std::unique_ptr<analysis::ByteWriter> createWriter(const std::string& target,
                                                       analysis::OpenError& err) override;
    bool sameFile(const std::string& a, const std::string& b) override;
    bool exists(const std::string& path) override;

    // The existing files that the run would have replaced with other bytes
    // (an existing file that cannot be read counts as one), in the order the
    // run committed them.
    const std::vector<std::string>& changed() const { return m_changed; }

  private:
    friend class ComparingWriter;

    analysis::FileSystem& m_real;
    std::vector<std::string> m_changed;
};

}  // namespace splicora::window
