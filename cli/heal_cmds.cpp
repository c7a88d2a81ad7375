// splicora-cli delete and join: frame ranges taken out of a file, files
// joined back to back, every seam healed by the seam healer.
#include <charconv>
#include <filesystem>

#include "args.h"
#include "commands.h"
#include "error_codes.h"
#include "frame_place.h"
#include "heal.h"
#include "json.h"
#include "log_text.h"
#include "output.h"
#include "progress.h"

namespace splicora::cli {

namespace {

// The upper bound of --crossfade, in milliseconds.
constexpr int kMaxCrossfadeMs = 1000;

// --crossfade MS: a whole number of milliseconds, 0 to kMaxCrossfadeMs.
std::optional<int> crossfadeOf(const Arguments& a) {
    // Without --crossfade the fade is 5 ms. from_chars must consume the whole text: 12ms, +5, -3
    // and 1001 are all refused, as is a number too large for int.
    const auto v = a.value("crossfade");
    if (!v) return 5;
    int ms = -1;
    const auto r = std::from_chars(v->data(), v->data() + v->size(), ms);
    if (r.ec != std::errc() || r.ptr != v->data() + v->size() || ms < 0 || ms > kMaxCrossfadeMs)
        return std::nullopt;
    return ms;
}

std::string secondsJson(double s) {
    // Fixed notation with six decimals, so 1.5 becomes 1.500000 and seconds are written as a JSON
    // number without an exponent.
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, s, std::chars_format::fixed, 6);
    return std::string(buf, end.ptr);
}

std::string seamsJson(const std::vector<gapless::SeamReport>& seams) {
    // The array is joined by hand: a comma goes before every element but the first, and an empty
    // list gives [].
    std::string list = "[";
    for (size_t i = 0; i < seams.size(); ++i) {
        JsonObject o;
        o.add("position", seams[i].position)
            .addJson("seconds", secondsJson(seams[i].seconds))
            .add("healed_frames", seams[i].healedFrames)
            .add("overlap_samples", seams[i].overlapSamples);
        list += (i ? "," : "") + o.str();
    }
    return list + "]";
}

// A refusal: its line on stderr, and with --json the result without an
// output and with the error.
int refuseHeal(bool json, const Failure& failure) {
    // Without --json only the stderr line is written; with it, the result carries a null path and
    // the error.
    printError(failure.message);
    if (json) {
        JsonObject o;
        o.addNull("path");
        writeOut(addError(o, failure).str() + "\n");
    }
    return 1;
}

// The refusal of an edit the healer did not write.
Failure healFailure(const std::string& command, const std::vector<std::string>& inputs,
                    const std::string& out, const gapless::HealError& e) {
    using Kind = gapless::HealError::Kind;
    // An input index past the end of the list names the last input.
    const std::string& in = inputs[std::min(e.input, inputs.size() - 1)];
    const std::string head = command + ": ";
    const std::string tail = "; nothing was written";
    switch (e.kind) {
        case Kind::Open:
            // The open's reason decides between missing, not a regular file and unreadable.
            return {openFailureCode(e.message, ErrorCode::SourceMissing),
                    head + "cannot open " + in + ": " + e.message + tail};
        case Kind::Stream:
            return {streamFailureCode(e.streamCode), head + in + ": " + e.message + tail};
        case Kind::Layer:
            return {ErrorCode::LayerUnsupported,
                    head + in +
                        ": only Layer II and III frames with a bitrate index can be re-encoded "
                        "to heal a seam" +
                        tail};
        case Kind::Mismatch:
            return {ErrorCode::FormatMismatch,
                    head + in + " differs from " + inputs[0] +
                        " in layer, sampling rate or channel count" + tail};
        case Kind::Range:
            return {ErrorCode::RangeOutside, head + "a range lies outside the frames of " + in + tail};
        case Kind::Everything:
            return {ErrorCode::RangeOutside,
                    head + "the ranges take every frame of " + in + " that plays" + tail};
        case Kind::TooShort:
            return {ErrorCode::RangeOutside, head + in + " is too short to join" + tail};
        case Kind::Exists:
            // An existing output gets the same message as the other commands' --no-clobber
            // refusals.
            return {ErrorCode::OutputExists, clobberMessage(command, out)};
        case Kind::OutputIsInput:
            return {ErrorCode::OutputIsInput, head + out + " is one of the inputs" + tail};
        case Kind::Encode:
            return {ErrorCode::EncodeFailed,
                    head + "cannot re-encode a seam" +
                        (e.message.empty() ? "" : ": " + e.message) + tail};
        case Kind::Read:
            return {ErrorCode::ReadFailed, head + "cannot read " + in + ": " + e.message + tail};
        case Kind::Write:
            // The write's reason can turn the code into DiskFull.
            return {writeFailureCode(e.message),
                    head + "cannot write " + out + ": " + e.message + tail};
        case Kind::Record:
            return {ErrorCode::RecordInvalid, head + e.message + tail};
        case Kind::Stopped:
            break;
    }
    // Kind::Stopped, and any kind not listed, is reported as a stopped write.
    return {ErrorCode::WriteFailed, head + "stopped" + tail};
}

// Runs the edit with the progress line, and prints its result.
int runHeal(const std::string& command, bool json, const std::vector<std::string>& inputs,
            const std::string& out,
            const std::function<gapless::HealOutcome(const gapless::HealOptions&)>& edit,
            gapless::HealOptions options) {
    ProgressLine progress(ProgressLine::wanted(json));
    progress.stage(stages::kWriting);
    // The callback refers to the local progress line, so it is valid only while this call runs;
    // edit must finish reporting before it returns.
    options.progress = [&](double f) { progress.set(f); };
    const gapless::HealOutcome outcome = edit(options);
    progress.finish();
    // A HealError becomes a refusal; otherwise the outcome holds a HealReport.
    if (const auto* e = std::get_if<gapless::HealError>(&outcome))
        return refuseHeal(json, healFailure(command, inputs, out, *e));
    const gapless::HealReport& r = std::get<gapless::HealReport>(outcome);
    // Without --json only the output's path is printed.
    if (!json) return writeOut(r.path + "\n"), 0;
    JsonObject o;
    o.add("path", r.path).add("samples", r.samples);
    // Only delete lists the removed ranges, each with its first and last frame, first sample and
    // sample count.
    if (command == "delete") {
        std::string removed = "[";
        for (size_t i = 0; i < r.removed.size(); ++i) {
            JsonObject x;
            x.add("first_frame", r.removed[i].first)
                .add("last_frame", r.removed[i].last)
                .add("first_sample", r.removed[i].firstSample)
                .add("samples", r.removed[i].samples);
            removed += (i ? "," : "") + x.str();
        }
        o.addJson("removed", removed + "]");
    }
    o.addJson("seams", seamsJson(r.seams));
    writeOut(o.str() + "\n");
    return 0;
}

}  // namespace

int runDelete(const std::vector<std::string>& args) {
    Arguments a;
    if (const int bad = readArguments(
            args, "delete",
            {{"output", 'o', true}, {"crossfade", 0, true}, {"no-clobber", 'n'}, {"json"}},
            {"FILE", "START", "END..."}, a))
        return bad;
    const std::vector<std::string>& ops = a.operands();
    // FILE followed by pairs gives an odd count: FILE 10 20 passes, while FILE 10 is refused.
    if (ops.size() % 2 == 0) return usageError("delete: START and END come in pairs");
    const auto fade = crossfadeOf(a);
    if (!fade)
        return usageError("delete: --crossfade takes a whole number of milliseconds, 0 to " +
                          std::to_string(kMaxCrossfadeMs) + ": " + *a.value("crossfade"));
    std::vector<std::pair<FramePlace, FramePlace>> places;
    for (size_t i = 1; i < ops.size(); i += 2) {
        const auto start = parseFramePlace(ops[i]), end = parseFramePlace(ops[i + 1]);
        if (!start) return usageError("delete: START is no frame number or time: " + ops[i]);
        if (!end) return usageError("delete: END is no frame number or time: " + ops[i + 1]);
        places.emplace_back(*start, *end);
    }
    const bool json = a.has("json");
    const std::string& path = ops[0];
    const std::string out = a.value("output").value_or(gapless::deletedPath(path));

    // The frames the places name, on the stream model's count (the header
    // frame is frame 1 when there is one, as the analysis counts).
    const stream::StreamResult read = stream::readStream(path);
    if (!read.stream) {
        const ErrorCode code = read.error.code == stream::StreamErrorCode::Open
                                   ? openFailureCode(read.error.message, ErrorCode::SourceMissing)
                                   : streamFailureCode(read.error.code);
        return refuseHeal(json, {code, "delete: " + path + ": " + read.error.message +
                                           "; nothing was written"});
    }
    const stream::Stream& s = *read.stream;
    // firstAudio is the 1-based number of the first audio frame; with a header frame as frame 1 it
    // is 2, so a range can never include the header frame.
    const int64_t firstAudio = s.firstAudioFrame() + 1, n = s.frameCount();
    std::vector<gapless::FrameSpan> spans;
    for (const auto& [start, end] : places) {
        const FrameRange range = frameRangeIn(start, end, s);
        // Each pair must lie in firstAudio..n with START <= END; the first pair that does not
        // stops the command before anything is written.
        if (range.start < firstAudio || range.end > n || range.start > range.end)
            return refuseHeal(json, {ErrorCode::RangeOutside,
                                     "delete: START and END must lie in " +
                                         std::to_string(firstAudio) + ".." + std::to_string(n) +
                                         " with START <= END; got frames " +
                                         std::to_string(range.start) + " and " +
                                         std::to_string(range.end) + "; nothing was written"});
        // Spans count from 0 at the first audio frame: with firstAudio 2, frames 2..11 become
        // 0..9.
        spans.push_back({range.start - firstAudio, range.end - firstAudio});
    }
    gapless::HealOptions options;
    options.crossfadeMs = *fade;
    options.noClobber = a.has("no-clobber");
    const int code = runHeal(
        "delete", json, {path}, out,
        [&](const gapless::HealOptions& o) {
            auto r = gapless::deleteSpans(path, spans, out, o);
            // Frames as the command line counts them.
            if (auto* report = std::get_if<gapless::HealReport>(&r))
                for (auto& x : report->removed) x.first += firstAudio, x.last += firstAudio;
            return r;
        },
        options);
    return code;
}

int runJoin(const std::vector<std::string>& args) {
    Arguments a;
    if (const int bad = readArguments(
            args, "join",
            {{"output", 'o', true}, {"crossfade", 0, true}, {"no-clobber", 'n'}, {"json"}},
            {"FILE", "FILE..."}, a))
        return bad;
    const auto out = a.value("output");
    // join has no default output, so -o is required.
    if (!out) return usageError("join: name the output with -o OUT");
    const auto fade = crossfadeOf(a);
    if (!fade)
        return usageError("join: --crossfade takes a whole number of milliseconds, 0 to " +
                          std::to_string(kMaxCrossfadeMs) + ": " + *a.value("crossfade"));
    gapless::HealOptions options;
    options.crossfadeMs = *fade;
    options.noClobber = a.has("no-clobber");
    return runHeal(
        "join", a.has("json"), a.operands(), *out,
        [&](const gapless::HealOptions& o) { return gapless::joinFiles(a.operands(), *out, o); },
        options);
}

int runSpliceReencode(const std::vector<std::string>& args) {
    Arguments a;
    if (const int bad = readArguments(args, "splice",
                                      {{"reencode"}, {"crossfade", 0, true}, {"no-clobber", 'n'},
                                       {"json"}},
                                      {"RECORD"}, a))
        return bad;
    const auto fade = crossfadeOf(a);
    if (!fade)
        return usageError("splice: --crossfade takes a whole number of milliseconds, 0 to " +
                          std::to_string(kMaxCrossfadeMs) + ": " + *a.value("crossfade"));
    const bool json = a.has("json");
    gapless::HealOptions options;
    options.crossfadeMs = *fade;
    options.noClobber = a.has("no-clobber");
    ProgressLine progress(ProgressLine::wanted(json));
    progress.stage(stages::kReencoding);
    options.progress = [&](double f) { progress.set(f); };
    LogText log;
    // The record names the source and the cut; a refusal about the record itself is written to
    // log.
    const gapless::SpliceOutcome outcome = gapless::spliceReencoded(a.operand(0), log, options);
    progress.finish();
    if (const auto* e = std::get_if<gapless::HealError>(&outcome)) {
        // Record errors are reported from the log's refusal line through coreFailure. Every other
        // error goes through healFailure, with the record as both inputs so that input index 0 or
        // 1 names it, and with e.message in place of the output.
        if (e->kind != gapless::HealError::Kind::Record)
            return refuseHeal(json, healFailure("splice", {a.operand(0), a.operand(0)},
                                                e->message, *e));
        return refuseHeal(json, coreFailure("splice", {}, log.text));
    }
    const gapless::SpliceReport& r = std::get<gapless::SpliceReport>(outcome);
    // Without --json only the output's path is printed.
    if (!json) return writeOut(r.heal.path + "\n"), 0;
    JsonObject o;
    o.add("path", r.heal.path)
        .add("samples", r.heal.samples)
        .add("samples_added", r.samplesAdded)
        .addJson("seams", seamsJson(r.heal.seams));
    writeOut(o.str() + "\n");
    return 0;
}

}  // namespace splicora::cli
