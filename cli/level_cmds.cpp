// splicora-cli gain, fade and normalize: level changes of a frame range (or of
// the whole file) written into the Layer III side information, without
// decoding, into a new file or in place. Each command reads its own
// arguments into a job; level_run.cpp runs it.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "args.h"
#include "commands.h"
#include "json.h"
#include "level_job.h"
#include "level_rules.h"
#include "level_texts.h"
#include "loudness.h"

namespace splicora::cli {

namespace {

namespace lt = level::texts;

// The true peak a loudness target is held under, as EBU R128 recommends.
constexpr double kLoudnessPeakLimit = -1.0;

// The options every level command takes besides its own.
std::vector<Option> levelOptions(std::vector<Option> own) {
    // The command's own options come first and the shared ones follow them.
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
    // For example, decimal(-3.456, 2) gives -3.46. A NaN or an infinity is written as null, since
    // JSON has no text for either.
    std::isfinite(v) ? o.addJson(key, decimal(v, digits)) : o.addNull(key);
}

// Reads START and END; a usage error's exit code, or 0.
int readRange(const Arguments& a, LevelJob& job) {
    job.path = a.operand(0);
    // Both places are parsed before either is checked, so a bad START is reported even when END is
    // bad too.
    job.start = parseFramePlace(a.operand(1));
    job.end = parseFramePlace(a.operand(2));
    if (!job.start)
        return usageError(job.command + ": START is no frame number or time: " + a.operand(1));
    if (!job.end)
        return usageError(job.command + ": END is no frame number or time: " + a.operand(2));
    return 0;
}

std::string framesText(int64_t first, int64_t last) {
    // For example, framesText(10, 20) gives 10-20.
    return std::to_string(first) + "-" + std::to_string(last);
}

// The gain line: "音量: " steps "段 (" dB " dB)、フレーム " first "-" last.
void sayGain(cutsplice::LogSink& log, int steps, int64_t first, int64_t last) {
    // The text pieces are joined with the steps, their dB value at two decimals, and the frame
    // range.
    log.mesOut(std::string(lt::kGainStart) + std::to_string(steps) + std::string(lt::kGainSteps) +
               decimal(level::stepsDb(steps), 2) + std::string(lt::kGainFrames) +
               framesText(first, last));
}

void addGainJson(JsonObject& o, int steps, const level::LevelEdit* edit) {
    o.add("steps", int64_t{steps});
    addNumber(o, "db", level::stepsDb(steps), 2);
    // edit is null when a refusal comes before an edit was worked out. These members are then
    // written as null, so the line keeps the same keys.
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
    // gainSteps turns DB into steps, the unit that job.steps returns.
    const int steps = level::gainSteps(*db);
    job.allowClamp = a.has("allow-clamp");
    // Every granule gets the same steps, whatever its place j among count.
    job.steps = [steps](int64_t, int64_t) { return std::optional<int>(steps); };
    // With fixedSteps set and no prepare, runLevel works the edit out while walking the stream, so
    // the file is read only once.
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
    // Giving both --in and --out, or neither, is refused.
    if (a.has("in") == a.has("out")) return usageError("fade: one of --in and --out");
    LevelJob job;
    job.command = "fade";
    job.suffix = "fade";
    if (const int bad = readRange(a, job)) return bad;
    // After the check above, having no --in means --out is set.
    const auto direction = a.has("in") ? level::FadeDirection::In : level::FadeDirection::Out;
    // Fading lowers the gain; holding it at 0 is the silence it fades to.
    job.allowClamp = true;
    // These steps depend on j and count, so no fixedSteps is set. runLevel therefore reads the
    // stream and finds the range's granule count before it plans the edit.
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
    // Exactly one target must be given; both or neither is a usage error.
    if (loudnessText.has_value() == peakText.has_value())
        return usageError("normalize: one of --loudness LUFS and --peak DBFS");
    const auto target = decimalNumber(loudnessText ? *loudnessText : *peakText);
    if (!target)
        return usageError("normalize: the target is no number: " +
                          (loudnessText ? *loudnessText : *peakText));
    LevelJob job;
    job.command = "normalize";
    // suffix "norm" is used in the default output name beside the file.
    job.suffix = "norm";
    job.path = a.operand(0);
    job.allowClamp = a.has("allow-clamp");
    // measured and steps are shared by pointer between the lambda copies that job holds. What
    // prepare writes is what steps, describe and addJson read later. Before prepare runs, *steps
    // is 0 and *measured is empty.
    auto measured = std::make_shared<std::optional<loudness::Measurement>>();
    auto steps = std::make_shared<int>(0);
    // The lambda holds job by reference, so it may only be called while this job is alive, as it
    // is inside runLevel below.
    job.prepare = [&job, measured, steps, target = *target,
                   byLoudness = loudnessText.has_value()](cutsplice::LogSink& log) {
        std::string error;
        *measured = loudness::measure(job.path, &error);
        // The comma operator logs the reason and then yields false, which refuses the job.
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
    // *steps is read at each call, after prepare has set it.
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
