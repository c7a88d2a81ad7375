#include "level_job.h"

#include <filesystem>

#include "commands.h"
#include "error_codes.h"
#include "in_place.h"
#include "level_texts.h"
#include "log_text.h"
#include "output.h"
#include "stream.h"
#include "undo_record.h"
#include "walk_edit.h"
#include "write_edited.h"

namespace splicora::cli {

namespace {

namespace lt = level::texts;

// Prints what became of the job: its JSON line, or the log and the error.
void printLevel(const Arguments& a, const LevelJob& job, const std::string* path,
                const level::LevelEdit* edit, const std::string& log,
                const std::optional<Failure>& failure = {}) {
    JsonObject o;
    path ? o.add("path", *path) : o.addNull("path");
    job.addJson(o, edit);
    if (failure) addError(o, *failure);
    printLog(a.has("json"), path != nullptr, log, o);
}

// Prints a refusal, with the error its log's refusal line names.
int refuse(const Arguments& a, const LevelJob& job, const std::string& log,
           const level::LevelEdit* edit = nullptr, const std::string& existingOutput = {}) {
    printLevel(a, job, nullptr, edit, log, coreFailure(job.command, existingOutput, log));
    return 1;
}

// Prints a refusal whose code the log's line does not tell.
int refuse(const Arguments& a, const LevelJob& job, const std::string& log,
           const Failure& failure) {
    printLevel(a, job, nullptr, nullptr, log, failure);
    return 1;
}

// Refuses a file whose stream model could not be read or is not Layer III;
// nothing when it can be edited.
std::optional<int> refuseStream(const Arguments& a, const LevelJob& job,
                                const stream::StreamResult& read, LogText& log) {
    if (!read.stream)
        return log.mesOut(read.error.message),
               refuse(a, job, log.text,
                      Failure{streamFailureCode(read.error.code), read.error.message});
    if (read.stream->layer() != 3)
        return log.mesOut(std::string(lt::kNotLayer3)), refuse(a, job, log.text);
    return std::nullopt;
}

// Sets first..last (frame numbers from 1) to the frames that the job's START
// and END name in the stream, to the whole stream without them; the refusal
// when they are no range of it.
std::optional<Failure> rangeIn(const LevelJob& job, const stream::Stream& frames, int64_t& first,
                               int64_t& last) {
    const int64_t n = frames.frameCount();
    first = 1, last = n;
    if (!job.start) return std::nullopt;
    const FrameRange range = frameRangeIn(*job.start, *job.end, frames);
    first = range.start, last = range.end;
    if (first >= 1 && last <= n && first <= last) return std::nullopt;
    return Failure{ErrorCode::RangeOutside,
                   job.command + ": START and END must lie in 1.." + std::to_string(n) +
                       " with START <= END; got frames " + std::to_string(first) + " and " +
                       std::to_string(last) + "; nothing was written"};
}

// Why a worked-out edit cannot be written, as a refusal; nothing when it can.
std::optional<int> refuseEdit(const Arguments& a, const LevelJob& job, level::PlanResult plan,
                              const level::LevelEdit& edit, analysis::ByteReader& reader,
                              LogText& log) {
    switch (plan) {
        case level::PlanResult::Ok:
            break;
        case level::PlanResult::ReadFailed:
            return log.mesOut(lt::withReason(lt::kReadFailed, reader.error())),
                   refuse(a, job, log.text);
        case level::PlanResult::NotLayer3:
            return log.mesOut(std::string(lt::kNotLayer3)), refuse(a, job, log.text);
    }
    if (edit.clampedGranules > 0 && !job.allowClamp) {
        log.mesOut(std::string(lt::kClampRefusedStart) + std::to_string(edit.clampedGranules) +
                   std::string(lt::kClampRefusedEnd));
        return refuse(a, job, log.text, &edit);
    }
    return std::nullopt;
}

// Commits the new file the edit was written into.
int writeEdited(const Arguments& a, const LevelJob& job, level::EditedOutput& output,
                const level::LevelEdit& edit, const level::EditSinks& sinks, LogText& log) {
    const level::WriteResult res = level::finishEdited(output, edit, sinks, log);
    if (!res.existingOutput.empty()) refuseClobber(job.command, res.existingOutput);
    if (!res.written) return refuse(a, job, log.text, nullptr, res.existingOutput);
    printLevel(a, job, &output.path, &edit, log.text);
    return 0;
}

// Changes the file itself under an undo record of the bytes the edit changes.
int changeInPlace(const Arguments& a, const LevelJob& job, level::UndoRecord& record,
                  const level::LevelEdit& edit, std::unique_ptr<analysis::ByteReader>& reader,
                  LogText& log) {
    if (edit.tagChange) record.addFront(*edit.tagChange);
    reader.reset();
    if (!level::changeInPlace(job.path, record, log)) return refuse(a, job, log.text);
    printLevel(a, job, &job.path, &edit, log.text);
    return 0;
}

// Where a worked-out edit goes: the undo record of an in-place change, or
// the new file (opened before the edit, dropped when it is refused).
struct EditTarget {
    level::UndoRecord record;
    level::EditedOutput output;
    level::EditSinks sinks;

    // recordBytes: room for the record's runs.
    EditTarget(const Arguments& a, const LevelJob& job, const analysis::ByteReader& reader,
               size_t recordBytes) {
        if (a.has("in-place")) {
            record.fileSize = reader.size();
            record.reserve(recordBytes);
            sinks.heads = [this](int64_t pos, std::span<const uint8_t> before,
                                 std::span<const uint8_t> after) { record.add(pos, before, after); };
            return;
        }
        const std::optional<std::string> out = a.value("output");
        output = level::openEdited(reader, job.path,
                                   out ? *out : level::outputBeside(job.path, job.suffix),
                                   a.has("no-clobber"), analysis::realFileSystem());
        sinks.copy = output.writer.get();
    }
    EditTarget(const EditTarget&) = delete;
    EditTarget& operator=(const EditTarget&) = delete;
};

// Makes the worked-out edit of frames first..last: the refusals it may meet
// first, then what it does, said, and the change in place or the new file.
int makeEdit(const Arguments& a, LevelJob& job, EditTarget& target, level::PlanResult plan,
             const level::LevelEdit& edit, std::unique_ptr<analysis::ByteReader>& reader,
             int64_t first, int64_t last, LogText& log) {
    if (const auto refused = refuseEdit(a, job, plan, edit, *reader, log)) return *refused;
    job.describe(log, edit, first, last);
    if (edit.clampedGranules > 0 && a.has("allow-clamp"))
        log.mesOut(std::string(lt::kClampedAllowed) + std::to_string(edit.clampedGranules));
    if (a.has("in-place")) return changeInPlace(a, job, target.record, edit, reader, log);
    return writeEdited(a, job, target.output, edit, target.sinks, log);
}

// A change of the same steps everywhere: worked out while the stream is
// walked, so the file is read once for it. What is refused, and in which
// order, is as for any other change.
int runWhileWalking(const Arguments& a, LevelJob& job,
                    std::unique_ptr<analysis::ByteReader>& reader, LogText& log) {
    // Room for the record of a whole file at 128 kb/s (19 bytes a frame of
    // 418), without the range's length, which the walk has yet to find.
    constexpr int64_t kMostReserved = int64_t{64} << 20;
    EditTarget target(a, job, *reader,
                      static_cast<size_t>(std::min(reader->size() / 16, kMostReserved)));
    level::LevelEdit edit;
    const level::WalkedEdit walked = level::editWhileWalking(
        *reader,
        [&job](const stream::FrameClock& clock) {
            if (!job.start) return level::FrameSpan{0, kUncounted};
            const FrameRange r = frameRangeIn(*job.start, *job.end, clock, kUncounted);
            return level::FrameSpan{r.start - 1, r.end};
        },
        *job.fixedSteps, edit, target.sinks);
    if (const auto refused = refuseStream(a, job, walked.read, log)) return *refused;
    const stream::Stream& frames = *walked.read.stream;
    int64_t first = 0, last = 0;
    if (const auto fault = rangeIn(job, frames, first, last))
        return printError(fault->message), refuse(a, job, {}, *fault);
    level::PlanResult plan = walked.plan;
    // The span edited is the range: they differ only when the file changed while it was read.
    if (walked.edited.from != std::max(first - 1, frames.firstAudioFrame()) ||
        walked.edited.to != last)
        plan = level::PlanResult::ReadFailed;
    return makeEdit(a, job, target, plan, edit, reader, first, last, log);
}

}  // namespace

int runLevel(const Arguments& a, LevelJob& job) {
    if (a.has("in-place") && a.value("output"))
        return usageError(job.command + ": -o and --in-place exclude each other");
    std::error_code ec;
    job.path = std::filesystem::absolute(job.path, ec).string();

    LogText log;
    // A change that a crash broke off is put back before anything else.
    if (level::recoverInPlace(job.path, log) == level::Recovery::Refused)
        return refuse(a, job, log.text);

    analysis::OpenError err;
    auto reader = analysis::realFileSystem().openReader(job.path, err);
    if (!reader)
        return log.mesOut(lt::withReason(lt::kOpenFailed, err.message)), refuse(a, job, log.text);
    if (job.fixedSteps && !job.prepare) return runWhileWalking(a, job, reader, log);

    // Otherwise the range's length (a fade's ramp), or a measurement of the
    // file (normalize), comes first; the edit follows the walk.
    const stream::StreamResult read = stream::readStream(*reader);
    if (const auto refused = refuseStream(a, job, read, log)) return *refused;
    const stream::Stream& frames = *read.stream;
    int64_t first = 0, last = 0;
    if (const auto fault = rangeIn(job, frames, first, last))
        return printError(fault->message), refuse(a, job, {}, *fault);
    if (job.prepare && !job.prepare(log)) return refuse(a, job, log.text);

    const int64_t count = level::granulesIn(frames, first, last);
    // A granule's global_gain fields change in a run or two of a few bytes each.
    EditTarget target(a, job, *reader, static_cast<size_t>(count) * 16);
    level::LevelEdit edit;
    const level::PlanResult plan =
        level::planLevelEdit(*reader, frames, first, last,
                             [&](int64_t j) { return job.steps(j, count); }, edit, target.sinks);
    return makeEdit(a, job, target, plan, edit, reader, first, last, log);
}

}  // namespace splicora::cli
