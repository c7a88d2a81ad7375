// splicora-cli gain, fade and normalize: level changes of a frame range (or of
// the whole file) written into the Layer III side information, without
// decoding, into a new file or in place.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "args.h"
#include "commands.h"
#include "error_codes.h"
#include "frame_place.h"
#include "gain_edit.h"
#include "in_place.h"
#include "json.h"
#include "level_rules.h"
#include "level_texts.h"
#include "log_text.h"
#include "loudness.h"
#include "output.h"
#include "stream.h"
#include "undo_record.h"
#include "walk_edit.h"
#include "write_edited.h"

namespace splicora::cli {

namespace {

namespace lt = level::texts;

// The true peak a loudness target is held under, as EBU R128 recommends.
constexpr double kLoudnessPeakLimit = -1.0;

// The options every level command takes besides its own.
std::vector<Option> levelOptions(std::vector<Option> own) {
    own.insert(own.end(), {{"json"}, {"no-clobber", 'n'}, {"in-place"}, {"output", 'o', true}});
    return own;
}

std::string decimal(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

// A JSON number, or null for a value that is not finite.
void addNumber(JsonObject& o, std::string_view key, double v, int digits) {
    std::isfinite(v) ? o.addJson(key, decimal(v, digits)) : o.addNull(key);
}

// What one level command asks for, once its own arguments are read.
struct LevelJob {
    std::string command;  // "gain", "fade", "normalize"
    std::string suffix;   // of the default output name
    std::string path;
    std::optional<FramePlace> start, end;  // nothing: the whole file
    bool allowClamp = false;
    // The steps of granule j of count granules in the range.
    std::function<std::optional<int>(int64_t j, int64_t count)> steps;
    // The steps of every granule, when they are the same everywhere.
    std::optional<int> fixedSteps;
    // Lines said before the change is written (what was measured and applied).
    std::function<void(cutsplice::LogSink&, const level::LevelEdit&, int64_t first, int64_t last)>
        describe;
    // The command's own JSON members after "path".
    std::function<void(JsonObject&, const level::LevelEdit*)> addJson;
    // Runs before the frames are edited (normalize measures here); false refuses.
    std::function<bool(cutsplice::LogSink&)> prepare;
};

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

// Reads START and END; a usage error's exit code, or 0.
int readRange(const Arguments& a, LevelJob& job) {
    job.path = a.operand(0);
    job.start = parseFramePlace(a.operand(1));
    job.end = parseFramePlace(a.operand(2));
    if (!job.start)
        return usageError(job.command + ": START is no frame number or time: " + a.operand(1));
    if (!job.end)
        return usageError(job.command + ": END is no frame number or time: " + a.operand(2));
    return 0;
}

std::string framesText(int64_t first, int64_t last) {
    return std::to_string(first) + "-" + std::to_string(last);
}

// The gain line: "音量: " steps "段 (" dB " dB)、フレーム " first "-" last.
void sayGain(cutsplice::LogSink& log, int steps, int64_t first, int64_t last) {
    log.mesOut(std::string(lt::kGainStart) + std::to_string(steps) + std::string(lt::kGainSteps) +
               decimal(level::stepsDb(steps), 2) + std::string(lt::kGainFrames) +
               framesText(first, last));
}

void addGainJson(JsonObject& o, int steps, const level::LevelEdit* edit) {
    o.add("steps", int64_t{steps});
    addNumber(o, "db", level::stepsDb(steps), 2);
    edit ? o.add("frames", edit->frames) : o.addNull("frames");
    edit ? o.add("clamped_granules", edit->clampedGranules) : o.addNull("clamped_granules");
}

}  // namespace

int runGain(const std::vector<std::string>& args) {
    Arguments a;
    if (const int bad = readArguments(args, "gain", levelOptions({{"allow-clamp"}}),
                                      {"FILE", "START", "END", "DB"}, a))
        return bad;
    LevelJob job;
    job.command = "gain";
    job.suffix = "gain";
    if (const int bad = readRange(a, job)) return bad;
    const auto db = decimalNumber(a.operand(3));
    if (!db) return usageError("gain: DB is no number: " + a.operand(3));
    const int steps = level::gainSteps(*db);
    job.allowClamp = a.has("allow-clamp");
    job.steps = [steps](int64_t, int64_t) { return std::optional<int>(steps); };
    job.fixedSteps = steps;
    job.describe = [steps](cutsplice::LogSink& log, const level::LevelEdit&, int64_t first,
                           int64_t last) { sayGain(log, steps, first, last); };
    job.addJson = [steps](JsonObject& o, const level::LevelEdit* edit) {
        addGainJson(o, steps, edit);
    };
    return runLevel(a, job);
}

int runFade(const std::vector<std::string>& args) {
    Arguments a;
    if (const int bad = readArguments(args, "fade", levelOptions({{"in"}, {"out"}}),
                                      {"FILE", "START", "END"}, a))
        return bad;
    if (a.has("in") == a.has("out")) return usageError("fade: one of --in and --out");
    LevelJob job;
    job.command = "fade";
    job.suffix = "fade";
    if (const int bad = readRange(a, job)) return bad;
    const auto direction = a.has("in") ? level::FadeDirection::In : level::FadeDirection::Out;
    // Fading lowers the gain; holding it at 0 is the silence it fades to.
    job.allowClamp = true;
    job.steps = [direction](int64_t j, int64_t count) {
        return level::fadeSteps(j, count, direction);
    };
    job.describe = [direction](cutsplice::LogSink& log, const level::LevelEdit&, int64_t first,
                               int64_t last) {
        log.mesOut(std::string(direction == level::FadeDirection::In ? lt::kFadeIn : lt::kFadeOut) +
                   framesText(first, last));
    };
    job.addJson = [direction](JsonObject& o, const level::LevelEdit* edit) {
        o.add("fade", direction == level::FadeDirection::In ? "in" : "out");
        edit ? o.add("frames", edit->frames) : o.addNull("frames");
        edit ? o.add("granules", edit->granules) : o.addNull("granules");
    };
    return runLevel(a, job);
}

int runNormalize(const std::vector<std::string>& args) {
    Arguments a;
    if (const int bad = readArguments(
            args, "normalize",
            levelOptions({{"allow-clamp"}, {"loudness", 0, true}, {"peak", 0, true}}), {"FILE"}, a))
        return bad;
    const auto loudnessText = a.value("loudness"), peakText = a.value("peak");
    if (loudnessText.has_value() == peakText.has_value())
        return usageError("normalize: one of --loudness LUFS and --peak DBFS");
    const auto target = decimalNumber(loudnessText ? *loudnessText : *peakText);
    if (!target)
        return usageError("normalize: the target is no number: " +
                          (loudnessText ? *loudnessText : *peakText));
    LevelJob job;
    job.command = "normalize";
    job.suffix = "norm";
    job.path = a.operand(0);
    job.allowClamp = a.has("allow-clamp");
    auto measured = std::make_shared<std::optional<loudness::Measurement>>();
    auto steps = std::make_shared<int>(0);
    job.prepare = [&job, measured, steps, target = *target,
                   byLoudness = loudnessText.has_value()](cutsplice::LogSink& log) {
        std::string error;
        *measured = loudness::measure(job.path, &error);
        if (!*measured) return log.mesOut(lt::withReason(lt::kReadFailed, error)), false;
        const loudness::Measurement& m = **measured;
        *steps = byLoudness
                     ? level::loudnessSteps(m.integrated, m.truePeak, target, kLoudnessPeakLimit)
                     : level::peakSteps(m.truePeak, target);
        log.mesOut(std::string(lt::kMeasuredStart) + decimal(m.integrated, 1) +
                   std::string(lt::kMeasuredPeak) + decimal(m.truePeak, 1) +
                   std::string(lt::kMeasuredEnd));
        return true;
    };
    job.steps = [steps](int64_t, int64_t) { return std::optional<int>(*steps); };
    job.describe = [steps](cutsplice::LogSink& log, const level::LevelEdit&, int64_t first,
                           int64_t last) { sayGain(log, *steps, first, last); };
    job.addJson = [measured, steps](JsonObject& o, const level::LevelEdit* edit) {
        *measured ? addNumber(o, "loudness", (*measured)->integrated, 2)
                  : (void)o.addNull("loudness");
        *measured ? addNumber(o, "true_peak", (*measured)->truePeak, 2)
                  : (void)o.addNull("true_peak");
        addGainJson(o, *steps, edit);
    };
    return runLevel(a, job);
}

}  // namespace splicora::cli
