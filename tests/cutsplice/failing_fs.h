// A file system for tests that fails on request: opening a reader, creating a
// writer, writing after a number of bytes, committing, or reading. It works
// on real files otherwise, so a test sees exactly what a failure leaves on
// disk (the real writer's temporary file is dropped on abort).
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "file_io.h"

namespace splicora::testing {

class FailingFileSystem : public analysis::FileSystem {
public:
    explicit FailingFileSystem(analysis::FileSystem& real = analysis::realFileSystem())
        : m_real(real) {}

    // Which writers the write and commit failures apply to: -1 all of them,
    // otherwise only the writer created as number k (counting from 0).
    int failWriterNumber = -1;
    // Writes fail once this many bytes have gone to one writer (-1: never).
    // The write that crosses the limit writes its first part and then fails.
    int64_t failWriteAfter = -1;
    // The system error that a failing write reports (disk full by default).
    int failWriteErrno = ENOSPC;
    bool failCommit = false;
    // createWriter fails for targets that end with this text (empty: never).
    std::string failCreateFor;
    // openReader fails for paths that end with this text (empty: never).
    std::string failOpenFor;
    // Reads fail for readers of paths that end with this text (empty: never).
    std::string failReadFor;
    // Writers only append: they cannot overwrite what they already wrote.
    bool appendOnly = false;
    std::string errorText = "テスト用の失敗です";
    // Runs before each writer is created, with its target: lets a test change
    // the inputs between the checks and the copy.
    std::function<void(const std::string&)> beforeCreate;
    // Runs before each writer commits, with its target: lets a test put a
    // file at the target after every check.
    std::function<void(const std::string&)> beforeCommit;

    std::vector<std::string> createdTargets;  // in order
    int commits = 0;
    int aborts = 0;

    std::unique_ptr<analysis::ByteReader> openReader(const std::string& path,
                                                     analysis::OpenError& err) override {
        if (matches(path, failOpenFor)) {
            err.message = errorText;
            return nullptr;
        }
        auto r = m_real.openReader(path, err);
        if (!r || !matches(path, failReadFor)) return r;
        return std::make_unique<Reader>(std::move(r));
    }

    std::unique_ptr<analysis::ByteWriter> createWriter(const std::string& target,
                                                       analysis::OpenError& err) override {
        if (matches(target, failCreateFor)) {
            err.message = errorText;
            return nullptr;
        }
        if (beforeCreate) beforeCreate(target);
        auto w = m_real.createWriter(target, err);
        if (!w) return w;
        const int number = static_cast<int>(createdTargets.size());
        createdTargets.push_back(target);
        const bool applies = failWriterNumber < 0 || failWriterNumber == number;
        return std::make_unique<Writer>(std::move(w), *this, applies, target);
    }

    bool sameFile(const std::string& a, const std::string& b) override {
        return m_real.sameFile(a, b);
    }
    bool exists(const std::string& path) override { return m_real.exists(path); }
    bool removeFile(const std::string& path) override { return m_real.removeFile(path); }

private:
    static bool matches(const std::string& path, const std::string& suffix) {
        return !suffix.empty() && path.size() >= suffix.size() &&
               path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
    }

    class Reader : public analysis::ByteReader {
    public:
        explicit Reader(std::unique_ptr<analysis::ByteReader> real) : m_inner(std::move(real)) {}
        int64_t size() const override { return m_inner->size(); }
        bool read(int64_t, uint8_t*, size_t) override { return false; }

    private:
        std::unique_ptr<analysis::ByteReader> m_inner;
    };

    class Writer : public analysis::ByteWriter {
    public:
        Writer(std::unique_ptr<analysis::ByteWriter> real, FailingFileSystem& fs, bool applies,
               std::string target)
            : m_inner(std::move(real)), m_fs(fs), m_applies(applies), m_target(std::move(target)) {}
        bool write(const uint8_t* data, size_t n) override {
            const int64_t limit = m_applies ? m_fs.failWriteAfter : -1;
            if (limit >= 0 && m_written + static_cast<int64_t>(n) > limit) {
                const auto part = static_cast<size_t>(std::max<int64_t>(0, limit - m_written));
                if (part > 0) m_inner->write(data, part);
                m_written += static_cast<int64_t>(part);
                m_failed = true;
                return false;
            }
            m_written += static_cast<int64_t>(n);
            return m_inner->write(data, n);
        }
        bool canRewrite() const override { return !m_fs.appendOnly && m_inner->canRewrite(); }
        bool rewrite(int64_t pos, const uint8_t* data, size_t n) override {
            return m_inner->rewrite(pos, data, n);
        }
        bool commit() override {
            if (m_applies && m_fs.failCommit) {
                m_inner->abort();
                return false;
            }
            ++m_fs.commits;
            if (m_fs.beforeCommit) m_fs.beforeCommit(m_target);
            return m_inner->commit();
        }
        void abort() override {
            ++m_fs.aborts;
            m_inner->abort();
        }
        std::string error() const override {
            return m_failed ? analysis::errnoReason(m_fs.failWriteErrno) : m_inner->error();
        }
        void limitPermissions(uint32_t bits) override { m_inner->limitPermissions(bits); }
        void refuseReplace() override { m_inner->refuseReplace(); }
        bool replaceRefused() const override { return m_inner->replaceRefused(); }

    private:
        std::unique_ptr<analysis::ByteWriter> m_inner;
        FailingFileSystem& m_fs;
        bool m_applies;
        std::string m_target;
        bool m_failed = false;
        int64_t m_written = 0;
    };

    analysis::FileSystem& m_real;
};

}  // namespace splicora::testing
