#include "overwrite_check.h"

#include <cstring>

namespace splicora::window {

// Reads the existing target alongside the bytes that would replace it and
// remembers whether any of them differ, or the lengths do.
class ComparingWriter : public analysis::ByteWriter {
  public:
    ComparingWriter(ComparingFileSystem& owner, std::string target,
                    std::unique_ptr<analysis::ByteReader> existing, bool exists)
        : m_owner(owner),
          m_target(std::move(target)),
          m_existing(std::move(existing)),
          m_differs(exists && !m_existing) {}

    bool write(const uint8_t* data, size_t n) override {
        if (m_existing && !m_differs) {
            m_buffer.resize(n);
            if (m_pos + static_cast<int64_t>(n) > m_existing->size() ||
                !m_existing->read(m_pos + 1, m_buffer.data(), n) ||
                std::memcmp(m_buffer.data(), data, n) != 0) {
                m_differs = true;
            }
        }
        m_pos += static_cast<int64_t>(n);
        return true;
    }

    bool commit() override {
        if (m_existing && m_pos != m_existing->size()) m_differs = true;
        if (m_differs) m_owner.m_changed.push_back(m_target);
        return true;
    }

    void abort() override {}

  private:
    ComparingFileSystem& m_owner;
    std::string m_target;
    std::unique_ptr<analysis::ByteReader> m_existing;  // null: no file, or one that cannot be read
    bool m_differs;
    int64_t m_pos = 0;  // bytes compared so far
    std::vector<uint8_t> m_buffer;
};

std::unique_ptr<analysis::ByteReader> ComparingFileSystem::openReader(const std::string& path,
                                                                      analysis::OpenError& err) {
    return m_real.openReader(path, err);
}

std::unique_ptr<analysis::ByteWriter> ComparingFileSystem::createWriter(const std::string& target,
                                                                        analysis::OpenError&) {
    const bool exists = m_real.exists(target);
    std::unique_ptr<analysis::ByteReader> existing;
    if (exists) {
        analysis::OpenError ignored;
        existing = m_real.openReader(target, ignored);
    }
    return std::make_unique<ComparingWriter>(*this, target, std::move(existing), exists);
}

bool ComparingFileSystem::sameFile(const std::string& a, const std::string& b) {
    return m_real.sameFile(a, b);
}

bool ComparingFileSystem::exists(const std::string& path) { return m_real.exists(path); }

}  // namespace splicora::window
