/*
 * Serves the fuzz targets' file access from memory. openReader hands out a reader over the shared
 * byte vector stored under a path. createWriter hands out a writer that gathers bytes privately
 * and replaces the map entry only in commit(). A reader holds its own reference to the vector, so
 * a later put or commit under the same path leaves the bytes it reads unchanged.
 */
#include "memory_fs.h"

#include <algorithm>
#include <cstring>

namespace splicora::fuzz {

namespace {

class MemoryReader : public analysis::ByteReader {
public:
    explicit MemoryReader(std::shared_ptr<const MemoryFileSystem::Bytes> data) : m_data(std::move(data)) {}
    int64_t size() const override { return static_cast<int64_t>(m_data->size()); }
    // Bytes before position 1 or past the end read as zero, as the interface says.
    bool read(int64_t pos, uint8_t* out, size_t n) override {
        std::memset(out, 0, n);
        if (pos > size()) return true;
        const int64_t from = std::max<int64_t>(pos, 1);
        // Positions are 1-based, so file byte k is m_data[k - 1]. Example: size 10, pos 9, n 4
        // gives from 9 and to 11, so out[0] and out[1] get bytes 9 and 10 while out[2] and out[3]
        // stay zero.
        const int64_t to = std::min<int64_t>(pos + static_cast<int64_t>(n), size() + 1);
        if (from < to)
            std::memcpy(out + (from - pos), m_data->data() + (from - 1),
                        static_cast<size_t>(to - from));
        return true;
    }

private:
    std::shared_ptr<const MemoryFileSystem::Bytes> m_data;
};

class MemoryWriter : public analysis::ByteWriter {
public:
    MemoryWriter(MemoryFileSystem& fs, std::string target) : m_fs(fs), m_target(std::move(target)) {}
    bool write(const uint8_t* data, size_t n) override {
        // Keeps memory bounded whatever sizes a hostile record asks for.
        if (m_data.size() + n > (64u << 20)) return false;
        m_data.insert(m_data.end(), data, data + n);
        return true;
    }
    bool canRewrite() const override { return true; }
    // Only bytes already written can be rewritten, and pos is 1-based like the reader's. A range
    // reaching past the end fails without changing anything.
    bool rewrite(int64_t pos, const uint8_t* data, size_t n) override {
        if (pos < 1 || static_cast<size_t>(pos - 1) + n > m_data.size()) return false;
        std::copy(data, data + n, m_data.begin() + (pos - 1));
        return true;
    }
    bool commit() override {
        // After refuseReplace(), an existing target is left alone: the gathered bytes are dropped
        // and replaceRefused() reports it.
        if (m_noReplace && m_fs.files.count(m_target) != 0) {
            m_replaceRefused = true;
            m_data.clear();
            return false;
        }
        // The bytes move into a fresh shared vector, so readers opened earlier keep the old
        // contents.
        m_fs.put(m_target, std::move(m_data));
        return true;
    }
    void abort() override { m_data.clear(); }
    void refuseReplace() override { m_noReplace = true; }
    bool replaceRefused() const override { return m_replaceRefused; }

private:
    MemoryFileSystem& m_fs;
    std::string m_target;
    MemoryFileSystem::Bytes m_data;
    bool m_noReplace = false;
    bool m_replaceRefused = false;
};

}  // namespace

std::unique_ptr<analysis::ByteReader> MemoryFileSystem::openReader(const std::string& path,
                                                                   analysis::OpenError& err) {
    const auto it = files.find(path);
    if (it == files.end()) {
        err.message = "ファイルが見つかりません";
        return nullptr;
    }
    return std::make_unique<MemoryReader>(it->second);
}

std::unique_ptr<analysis::ByteWriter> MemoryFileSystem::createWriter(const std::string& target,
                                                                     analysis::OpenError&) {
    // This never fails and leaves err untouched; nothing reaches the map until commit().
    return std::make_unique<MemoryWriter>(*this, target);
}

}  // namespace splicora::fuzz
