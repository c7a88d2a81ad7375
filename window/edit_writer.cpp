#include "edit_writer.h"

#include <algorithm>
#include <cstdio>

#include "gain_edit.h"
#include "level_rules.h"
#include "level_texts.h"
#include "stream.h"
#include "write_edited.h"

namespace splicora::window {

namespace lt = level::texts;

namespace {

std::string framesText(const Edit& e) {
    return std::to_string(e.first) + "-" + std::to_string(e.last);
}

// Each level edit's line, worded as the command line's.
void describe(const EditList& edits, cutsplice::LogSink& log) {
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

}  // namespace

std::string editedFileName(const std::string& sourcePath) {
    return level::outputBeside(sourcePath, "edit");
}

bool writeLevelEdits(const std::string& sourcePath, const std::string& outPath,
                     const EditList& edits, cutsplice::LogSink& log, analysis::FileSystem& fs) {
    analysis::OpenError err;
    const std::unique_ptr<analysis::ByteReader> reader = fs.openReader(sourcePath, err);
    if (!reader) return log.mesOut(lt::withReason(lt::kOpenFailed, err.message)), false;
    const stream::StreamResult read = stream::readStream(*reader);
    if (!read.stream) return log.mesOut(read.error.message), false;
    const stream::Stream& frames = *read.stream;

    level::LevelEdit edit;
    if (const std::optional<FrameSpan> hull = edits.levelHull()) {
        if (frames.layer() != 3) return log.mesOut(std::string(lt::kNotLayer3)), false;
        const int64_t firstAudio = frames.firstAudioFrame() + 1;
        const auto perFrame = static_cast<int>(level::granulesIn(frames, firstAudio, firstAudio));
        const int64_t from = std::max(hull->first, firstAudio);
        const auto steps = [&](int64_t j) {
            return edits.levelSteps(from + j / perFrame, static_cast<int>(j % perFrame), perFrame,
                                    firstAudio);
        };
        switch (level::planLevelEdit(*reader, frames, hull->first,
                                     std::min(hull->last, frames.frameCount()), steps, edit)) {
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
    return level::writeEdited(*reader, sourcePath, outPath, edit, false, log, fs).written;
}

}  // namespace splicora::window
