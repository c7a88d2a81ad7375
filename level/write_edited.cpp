/*
 * Opens the new file that an edited copy goes into, or says why it cannot, and later finishes that
 * copy: openEdited comes before the copy is written, and finishEdited after. finishEdited lays the
 * tag change over the copy, commits it, and logs the outcome, dropping the copy on any error.
 */
#include "write_edited.h"

#include "level_texts.h"

namespace splicora::level {

// For "/music/song.mp3" with suffix "gain" this gives "/music/song-gain.mp3"; only the last dot
// counts, so "x.tar.gz" gives "x.tar-gain.gz".
std::string outputBeside(const std::string& sourcePath, const std::string& suffix) {
    const size_t slash = sourcePath.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = sourcePath.find_last_of('.');
    // A dot that starts the name (".mp3") or sits in the folder is no extension.
    if (dot == std::string::npos || dot <= nameStart) return sourcePath + "-" + suffix;
    return sourcePath.substr(0, dot) + "-" + suffix + sourcePath.substr(dot);
}

EditedOutput openEdited(const analysis::ByteReader& source, const std::string& sourcePath,
                        const std::string& outPath, bool noClobber, analysis::FileSystem& fs) {
    EditedOutput out;
    out.path = outPath;
    // The string test catches the same spelling, and fs.sameFile catches a different path that
    // reaches the same file.
    if (outPath == sourcePath || fs.sameFile(outPath, sourcePath)) {
        out.refusal = texts::withReason(texts::kOutputIsSource, outPath);
        return out;
    }
    // No refusal is set here, so finishEdited logs nothing and only passes existingOutput on.
    if (noClobber && fs.exists(outPath)) {
        out.existingOutput = outPath;
        return out;
    }
    analysis::OpenError err;
    out.writer = fs.createWriter(outPath, err);
    if (!out.writer) {
        out.refusal = texts::withReason(texts::kWriteFailed, err.message);
        return out;
    }
    out.writer->limitPermissions(source.permissions());
    return out;
}

WriteResult finishEdited(EditedOutput& out, const LevelEdit& edit, const EditSinks& sinks,
                         cutsplice::LogSink& log) {
    WriteResult r;
    r.existingOutput = out.existingOutput;
    if (!out.writer) {
        if (!out.refusal.empty()) log.mesOut(out.refusal);
        return r;
    }
    analysis::ByteWriter& w = *out.writer;
    // An error from the copy made during the walk wins, and when there is one the tag change is
    // not written over the copy.
    std::string reason = sinks.copyError;
    const Change* tag = edit.tagChange ? &*edit.tagChange : nullptr;
    if (reason.empty() && tag && !w.rewrite(tag->pos, tag->afterBytes.data(), tag->length))
        reason = w.error();
    // The commit is tried only when nothing has failed yet; abort then drops the unfinished copy.
    if (!reason.empty() || !w.commit()) {
        if (reason.empty()) reason = w.error();
        w.abort();
        log.mesOut(texts::withReason(texts::kWriteFailed, reason));
        return r;
    }
    log.mesOut(out.path + std::string(texts::kWritten));
    r.written = true;
    return r;
}

}  // namespace splicora::level
