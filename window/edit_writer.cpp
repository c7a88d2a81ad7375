/*
 * Writes the window's edit list as a new file. writeEdits reads the source's frames and, when
 * there are level edits, plans them over the level hull, taking each granule's step change from
 * the edit list. Without deletions the plan writes straight into an output opened beforehand,
 * which is then finished. With deletions the plan's byte changes are collected instead, and the
 * deletion pass reads the source through a file system that lays those changes over it before
 * cutting the deleted spans. Results and failures go to the log in the command line's wording.
 */
#include "edit_writer.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <vector>

#include "gain_edit.h"
#include "heal.h"
#include "level_rules.h"
#include "level_texts.h"
#include "stream.h"
#include "texts.h"
#include "write_edited.h"

namespace splicora::window {

namespace lt = level::texts;

namespace {

// Gives the range as "first-last", for example 10-20.
std::string framesText(const Edit& e) {
    return std::to_string(e.first) + "-" + std::to_string(e.last);
}

// Each level edit's line, worded as the command line's.
void describe(const EditList& edits, cutsplice::LogSink& log) {
    // Deletions are skipped here, as writeDeletions logs its own ranges; a gain's decibels are
    // printed with two decimals.
    for (const Edit& e : edits.edits()) {
        switch (e.kind) {
            case EditKind::Delete:
                break;
            case EditKind::Gain: {
                char db[32];
                std::snprintf(db, sizeof db, "%.2f", level::stepsDb(e.steps));
                log.mesOut(std::string(lt::kGainStart) + std::to_string(e.steps) +
                           std::string(lt::kGainSteps) + db + std::string(lt::kGainFrames) +
                           framesText(e));
                break;
            }
            case EditKind::FadeIn:
                log.mesOut(std::string(lt::kFadeIn) + framesText(e));
                break;
            case EditKind::FadeOut:
                log.mesOut(std::string(lt::kFadeOut) + framesText(e));
                break;
        }
    }
}

// The source as the level edit leaves it: its bytes with the changed
// stretches laid over them (every frame keeps its length).
class ChangedReader : public analysis::ByteReader {
  public:
    ChangedReader(std::unique_ptr<analysis::ByteReader> inner,
                  const std::vector<level::Change>& changes)
        : m_inner(std::move(inner)), m_changes(changes) {}
    int64_t size() const override { return m_inner->size(); }
    // Reads the inner bytes, then overwrites the part of each change that overlaps the read with
    // the change's after bytes. The search needs changes sorted by position. Example: a change of
    // 4 bytes at 100 and an 8-byte read at 98 copy after bytes 0-3 into out 2-5.
    bool read(int64_t pos, uint8_t* out, size_t n) override {
        if (!m_inner->read(pos, out, n)) return false;
        const int64_t end = pos + static_cast<int64_t>(n);
        // The first stretch that ends after pos; stretches do not overlap.
        auto c =
            std::partition_point(m_changes.begin(), m_changes.end(),
                                 [pos](const level::Change& x) { return x.pos + x.length <= pos; });
        for (; c != m_changes.end() && c->pos < end; ++c) {
            const int64_t lo = std::max(c->pos, pos), hi = std::min(c->pos + c->length, end);
            std::copy(c->afterBytes.begin() + (lo - c->pos), c->afterBytes.begin() + (hi - c->pos),
                      out + (lo - pos));
        }
        return true;
    }
    std::string error() const override { return m_inner->error(); }
    uint32_t permissions() const override { return m_inner->permissions(); }

  private:
    std::unique_ptr<analysis::ByteReader> m_inner;
    // A reference to the caller's vector, which must outlive this reader.
    const std::vector<level::Change>& m_changes;
};

// The file system with one file read as ChangedReader shows it.
class ChangedFileSystem : public analysis::FileSystem {
  public:
    ChangedFileSystem(analysis::FileSystem& inner, std::string path,
                      const std::vector<level::Change>& changes)
        : m_inner(inner), m_path(std::move(path)), m_changes(changes) {}
    std::unique_ptr<analysis::ByteReader> openReader(const std::string& path,
                                                     analysis::OpenError& err) override {
        auto reader = m_inner.openReader(path, err);
        // Only the source path, compared as the exact string, gets the overlay; other paths and
        // failed opens pass through as the inner file system gives them.
        if (!reader || path != m_path) return reader;
        return std::make_unique<ChangedReader>(std::move(reader), m_changes);
    }
    std::unique_ptr<analysis::ByteWriter> createWriter(const std::string& target,
                                                       analysis::OpenError& err) override {
        return m_inner.createWriter(target, err);
    }
    bool sameFile(const std::string& a, const std::string& b) override {
        return m_inner.sameFile(a, b);
    }
    bool exists(const std::string& path) override { return m_inner.exists(path); }
    bool removeFile(const std::string& path) override { return m_inner.removeFile(path); }

  private:
    analysis::FileSystem& m_inner;
    std::string m_path;
    const std::vector<level::Change>& m_changes;
};

// The deleted ranges through the seam healer, which counts audio frames from
// 0 (the encoder's header frame, rebuilt for the output, is not one of them).
bool writeDeletions(const std::string& sourcePath, const std::string& outPath,
                    const EditList& edits, const stream::Stream& frames,
                    const std::vector<level::Change>& levels, cutsplice::LogSink& log,
                    analysis::FileSystem& fs) {
    // Edit ranges count frames from 1 over the whole file, while the healer counts audio frames
    // from 0. With firstAudioFrame 1, firstAudio is 2: deleted frames 2-5 become healer span 0-3,
    // a deletion of frame 1 alone is skipped, and ends past the last frame are cut at frameCount.
    const int64_t firstAudio = frames.firstAudioFrame() + 1;
    std::vector<gapless::FrameSpan> spans;
    for (const FrameSpan& d : edits.deletedSpans()) {
        const int64_t first = std::max(d.first, firstAudio);
        const int64_t last = std::min(d.last, frames.frameCount());
        if (first > last) continue;
        spans.push_back({first - firstAudio, last - firstAudio});
        // The log gives the clamped range in the file's own numbering.
        log.mesOut((texts::kDeletedFrames + QString::number(first) + u'-' + QString::number(last))
                       .toStdString());
    }
    ChangedFileSystem changed(fs, sourcePath, levels);
    const gapless::HealOutcome r = gapless::deleteSpans(sourcePath, spans, outPath, {}, changed);
    if (const auto* e = std::get_if<gapless::HealError>(&r)) {
        // A file kept at the target is said by the operation that asked for it.
        if (e->kind != gapless::HealError::Kind::Stopped &&
            e->kind != gapless::HealError::Kind::Exists)
            log.mesOut(
                (texts::kDeletionFailed + QString::fromStdString(e->message) + u')').toStdString());
        return false;
    }
    log.mesOut(outPath + std::string(lt::kWritten));
    return true;
}

}  // namespace

// Places the output beside the source, marked "edit", in the form level::outputBeside gives it.
std::string editedFileName(const std::string& sourcePath) {
    return level::outputBeside(sourcePath, "edit");
}

bool writeEdits(const std::string& sourcePath, const std::string& outPath, const EditList& edits,
                cutsplice::LogSink& log, analysis::FileSystem& fs) {
    analysis::OpenError err;
    std::unique_ptr<analysis::ByteReader> reader = fs.openReader(sourcePath, err);
    // The comma expression logs the reason and returns false in one statement.
    if (!reader) return log.mesOut(lt::withReason(lt::kOpenFailed, err.message)), false;
    const stream::StreamResult read = stream::readStream(*reader);
    if (!read.stream) return log.mesOut(read.error.message), false;
    const stream::Stream& frames = *read.stream;

    // Deletions read the source with the level edit's stretches laid over it;
    // without deletions the edited copy is written in the pass that works it out.
    level::LevelEdit edit;
    level::EditSinks sinks;
    level::EditedOutput output;
    std::vector<level::Change> changes;
    // With deletions nothing is opened here; the heads sink records each changed stretch's
    // position with its bytes before and after.
    if (edits.hasDeletions()) {
        sinks.heads = [&changes](int64_t pos, std::span<const uint8_t> before,
                                 std::span<const uint8_t> after) {
            changes.push_back(level::Change::of(pos, before, after));
        };
    } else {
        // Opened before planning so that the plan's copy sink writes the edited bytes as it goes.
        output = level::openEdited(*reader, sourcePath, outPath, false, fs);
        sinks.copy = output.writer.get();
    }
    if (const std::optional<FrameSpan> hull = edits.levelHull()) {
        // Level edits need Layer III; any other layer ends the write here with a message.
        if (frames.layer() != 3) return log.mesOut(std::string(lt::kNotLayer3)), false;
        const int64_t firstAudio = frames.firstAudioFrame() + 1;
        // The granules per frame are taken from the first audio frame and used for each frame of
        // the range.
        const auto perFrame = static_cast<int>(level::granulesIn(frames, firstAudio, firstAudio));
        const int64_t from = std::max(hull->first, firstAudio);
        // Maps j, a granule counted from frame from, to a frame and a granule in it: with 2
        // granules per frame and from 10, j 5 is granule 1 of frame 12.
        const auto steps = [&](int64_t j) {
            return edits.levelSteps(from + j / perFrame, static_cast<int>(j % perFrame), perFrame,
                                    firstAudio);
        };
        // The hull's end is clamped to the frame count; its start is passed as it stands.
        switch (level::planLevelEdit(*reader, frames, hull->first,
                                     std::min(hull->last, frames.frameCount()), steps, edit,
                                     sinks)) {
            case level::PlanResult::Ok:
                break;
            case level::PlanResult::ReadFailed:
                return log.mesOut(lt::withReason(lt::kReadFailed, reader->error())), false;
            case level::PlanResult::NotLayer3:
                return log.mesOut(std::string(lt::kNotLayer3)), false;
        }
        describe(edits, log);
        // A gain held at the field's limits is said, as the command line
        // says it; a fade's silent side is always held at 0 and goes unsaid.
        const bool gains = std::any_of(edits.edits().begin(), edits.edits().end(),
                                       [](const Edit& e) { return e.kind == EditKind::Gain; });
        if (gains && edit.clampedGranules > 0)
            log.mesOut(std::string(lt::kClampedAllowed) + std::to_string(edit.clampedGranules));
    }
    if (edits.hasDeletions()) {
        // The encoder tag's CRCs lie before every frame head they follow from.
        if (edit.tagChange) changes.insert(changes.begin(), *edit.tagChange);
        // The source reader is closed before the deletion pass opens the file again through the
        // overlay.
        reader.reset();
        return writeDeletions(sourcePath, outPath, edits, frames, changes, log, fs);
    }
    // Without deletions the copy sink already received the edited bytes; finishing the output
    // decides whether the write counts as done.
    return level::finishEdited(output, edit, sinks, log).written;
}

}  // namespace splicora::window
