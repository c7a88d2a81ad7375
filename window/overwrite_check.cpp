#include "overwrite_check.h"

#include <cstring>

namespace splicora::window {

// Reads the existing target alongside the bytes that would replace it and
// remembers whether any of them differ, or the lengths do. Bytes rewritten
// later (a header counted at the end) are compared again: the stretches that
// differed are kept until a rewrite makes them match.
class ComparingWriter : public analysis::ByteWriter {
  public:
    ComparingWriter(ComparingFileSystem& owner, std::string target,
                    std::unique_ptr<analysis::ByteReader> existing, bool exists)
        : m_owner(owner),
          m_target(std::move(target)),
          m_existing(std::move(existing)),
          m_differs(exists && !m_existing) {}

    bool write(const uint8_t* data, size_t n) override {
        if (m_existing && !m_differs) compare(m_pos, data, n);
        m_pos += static_cast<int64_t>(n);
        return true;
    }

    bool canRewrite() const override { return true; }

    // pos is 1-based, as the writer's own rewrite takes it.
    bool rewrite(int64_t pos, const uint8_t* data, size_t n) override {
        const int64_t from = pos - 1, to = from + static_cast<int64_t>(n);
        if (from < 0 || to > m_pos) return false;
        if (!m_existing || m_differs) return true;
        // Stretches that the rewrite covers whole are compared anew.
        std::erase_if(m_stretches, [&](const Stretch& x) { return x.from >= from && x.to <= to; });
        compare(from, data, n);
        return true;
    }

    bool commit() override {
        if (m_existing && (m_pos != m_existing->size() || !m_stretches.empty())) m_differs = true;
        if (m_differs) m_owner.m_changed.push_back(m_target);
        return true;
    }

    void abort() override {}

  private:
    struct Stretch {
        int64_t from, to;  // 0-based, end excluded
    };
    // More differing stretches than a header's few: the file differs.
    static constexpr size_t kMaxStretches = 16;

    // Compares n bytes written from the 0-based from on with the existing
    // file's and keeps the stretch from the first to the last that differ.
    void compare(int64_t from, const uint8_t* data, size_t n) {
        m_buffer.resize(n);
        if (from + static_cast<int64_t>(n) > m_existing->size() ||
            !m_existing->read(from + 1, m_buffer.data(), n))
            return noteDifference(from, from + static_cast<int64_t>(n));
        size_t first = 0, last = n;
        while (first < n && m_buffer[first] == data[first]) ++first;
        if (first == n) return;
        while (m_buffer[last - 1] == data[last - 1]) --last;
        noteDifference(from + static_cast<int64_t>(first), from + static_cast<int64_t>(last));
    }

    void noteDifference(int64_t from, int64_t to) {
        if (m_stretches.size() == kMaxStretches) m_differs = true;
        else m_stretches.push_back({from, to});
    }

    ComparingFileSystem& m_owner;
    std::string m_target;
    std::unique_ptr<analysis::ByteReader> m_existing;  // null: no file, or one that cannot be read
    bool m_differs;
    std::vector<Stretch> m_stretches;  // written bytes that differ from the existing file's
    int64_t m_pos = 0;                 // bytes compared so far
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
