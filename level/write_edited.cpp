#include "write_edited.h"

#include <algorithm>

#include "level_texts.h"

namespace splicora::level {

namespace {

// Lays the changed stretches over each copied chunk; chunks come in rising
// position, so one cursor runs through the stretches once.
class ChangeLayer {
  public:
    explicit ChangeLayer(const std::vector<Change>& changes) : m_changes(changes) {}
    void operator()(int64_t from, std::span<uint8_t> chunk) {
        const int64_t end = from + static_cast<int64_t>(chunk.size());
        while (m_next < m_changes.size() &&
               m_changes[m_next].pos + m_changes[m_next].length <= from)
            ++m_next;
        for (size_t i = m_next; i < m_changes.size() && m_changes[i].pos < end; ++i) {
            const Change& c = m_changes[i];
            const int64_t lo = std::max(c.pos, from);
            const int64_t hi = std::min(c.pos + c.length, end);
            std::copy(c.afterBytes.begin() + (lo - c.pos), c.afterBytes.begin() + (hi - c.pos),
                      chunk.begin() + (lo - from));
        }
    }

  private:
    const std::vector<Change>& m_changes;
    size_t m_next = 0;
};

}  // namespace

std::string outputBeside(const std::string& sourcePath, const std::string& suffix) {
    const size_t slash = sourcePath.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = sourcePath.find_last_of('.');
    // A dot that starts the name (".mp3") or sits in the folder is no extension.
    if (dot == std::string::npos || dot <= nameStart) return sourcePath + "-" + suffix;
    return sourcePath.substr(0, dot) + "-" + suffix + sourcePath.substr(dot);
}

WriteResult writeEdited(analysis::ByteReader& source, const std::string& sourcePath,
                        const std::string& outPath, const LevelEdit& edit, bool noClobber,
                        cutsplice::LogSink& log, analysis::FileSystem& fs) {
    WriteResult r;
    if (outPath == sourcePath || fs.sameFile(outPath, sourcePath)) {
        log.mesOut(texts::withReason(texts::kOutputIsSource, outPath));
        return r;
    }
    if (noClobber && fs.exists(outPath)) {
        r.existingOutput = outPath;
        return r;
    }
    analysis::OpenError err;
    auto out = fs.createWriter(outPath, err);
    if (!out) {
        log.mesOut(texts::withReason(texts::kWriteFailed, err.message));
        return r;
    }
    out->limitPermissions(source.permissions());
    std::string reason;
    ChangeLayer layer(edit.changes);
    if (!analysis::copyRange(source, 1, source.size(), *out, &reason, std::ref(layer)) ||
        !out->commit()) {
        if (reason.empty()) reason = out->error();
        out->abort();
        log.mesOut(texts::withReason(texts::kWriteFailed, reason));
        return r;
    }
    log.mesOut(outPath + std::string(texts::kWritten));
    r.written = true;
    return r;
}

}  // namespace splicora::level
