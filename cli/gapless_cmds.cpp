// splicora-cli export and splice --from-wav: a frame range out as a WAV file
// and back in through an aligned re-encode, without a window.
#include <filesystem>
#include <iostream>
#include <optional>
#include <tuple>

#include "analysis.h"
#include "args.h"
#include "capture_host.h"
#include "commands.h"
#include "error_codes.h"
#include "frame_place.h"
#include "gapless.h"
#include "json.h"
#include "log_text.h"
#include "output.h"
#include "progress.h"
#include "seams_json.h"

namespace splicora::cli {

namespace {

// The JSON name of the fallback the splice used; None gives an empty name, which the caller writes
// as null.
std::string_view fallbackName(gapless::Fallback f) {
    switch (f) {
        case gapless::Fallback::HeadBytes:
            return "head_bytes";
        case gapless::Fallback::Bitrate:
            return "bitrate";
        case gapless::Fallback::None:
            break;
    }
    return {};
}

// A default ExportResult, as refuseExport passes, writes null paths and zero counts. The error
// member is added only with a failure, and printLog decides from written and json what is printed.
void printExport(bool json, const gapless::ExportResult& r, const std::string& log,
                 const std::optional<Failure>& failure = {}) {
    JsonObject o;
    r.written ? o.add("wav_path", r.wavPath) : o.addNull("wav_path");
    r.recordPath.empty() ? o.addNull("record_path") : o.add("record_path", r.recordPath);
    o.add("samples", r.samples);
    o.add("sample_rate", int64_t{r.sampleRate});
    o.add("channels", int64_t{r.channels});
    o.add("first_sample", r.firstSample);
    if (failure) addError(o, *failure);
    printLog(json, r.written, log, o);
}

// A refusal of the command line's own: its line on stderr, and with --json
// the empty result with the error.
int refuseExport(bool json, const Failure& failure) {
    printError(failure.message);
    printExport(json, {}, {}, failure);
    return 1;
}

// RECORD... lets readArguments accept any number of operands, so the limit of two is checked here.
int runSpliceFromWav(const std::vector<std::string>& args) {
    Arguments a;
    // RECORD, then the WAV when it is not the one beside the record.
    if (const int bad = readArguments(args, "splice", {{"json"}, {"from-wav"}, {"no-clobber", 'n'}},
                                      {"RECORD..."}, a))
        return bad;
    if (a.operands().size() > 2) return usageError("splice: RECORD and at most one WAV");
    const std::string& record = a.operand(0);
    // Without a second operand, the WAV is the one the export placed beside the record.
    const std::string wav =
        a.operands().size() == 2 ? a.operand(1) : gapless::editedAudioPath(record);
    cutsplice::ReplaceOptions options;
    options.noClobber = a.has("no-clobber");

    LogText log;
    ProgressLine progress(ProgressLine::wanted(a.has("json")));
    progress.stage(stages::kReencoding);
    const gapless::SpliceResult res =
        gapless::spliceFromWav(record, wav, log, analysis::realFileSystem(), options);
    // The progress line is finished before anything is printed, so it does not mix with the
    // result.
    progress.finish();
    // When an output is already in place, refuseClobber runs here, and coreFailure below reports
    // OutputExists for the JSON error.
    if (!res.existingOutput.empty()) refuseClobber("splice", res.existingOutput);
    JsonObject o;
    res.written ? o.add("output_path", res.outputPath) : o.addNull("output_path");
    if (res.written) {
        // The first and last re-encoded frames, as a two-element array narrowed to 32 bits.
        o.add("reencoded_frames", std::vector<int32_t>{static_cast<int32_t>(res.firstReplaced),
                                                       static_cast<int32_t>(res.lastReplaced)});
    } else {
        o.addNull("reencoded_frames");
    }
    const std::string_view fallback = fallbackName(res.fallback);
    fallback.empty() ? o.addNull("fallback") : o.add("fallback", fallback);
    res.written ? o.add("samples_added", res.samplesAdded) : o.addNull("samples_added");
    o.addJson("seams", seamsJson(res.seams));
    // The error member is added only when nothing was written; its code comes from the log's
    // refusal line.
    if (!res.written) addError(o, coreFailure("splice", res.existingOutput, log.text));
    printLog(a.has("json"), res.written, log.text, o);
    return res.written ? 0 : 1;
}

}  // namespace

int runExport(const std::vector<std::string>& args) {
    Arguments a;
    if (const int bad =
            readArguments(args, "export", {{"json"}, {"no-clobber", 'n'}, {"format", 0, true}},
                          {"FILE", "START", "END"}, a))
        return bad;
    gapless::ExportOptions options;
    options.noClobber = a.has("no-clobber");
    if (const auto name = a.value("format")) {
        const auto format = gapless::audioFormatNamed(*name);
        if (!format) {
            return usageError("export: --format takes wav, wav24, float, flac or aiff, not " +
                              *name);
        }
        options.format = *format;
    }
    const bool json = a.has("json");
    std::error_code ec;
    // Uses an absolute path when one can be formed; on error, the operand is used as typed.
    std::string path = std::filesystem::absolute(a.operand(0), ec).string();
    if (ec) path = a.operand(0);
    const auto startPlace = parseFramePlace(a.operand(1));
    const auto endPlace = parseFramePlace(a.operand(2));
    if (!startPlace) return usageError("export: START is no frame number or time: " + a.operand(1));
    if (!endPlace) return usageError("export: END is no frame number or time: " + a.operand(2));

    CaptureHost host;
    ProgressLine progress(ProgressLine::wanted(json));
    const analysis::AnalysisResult r = analyseShowingProgress(path, host, progress);
    if (!r.complete) {
        progress.finish();
        // The message is the command's own, while the code comes from the refusal line in the
        // analysis log; the log itself goes to stderr as terminal text.
        const std::string message =
            "export: the analysis of " + path + " did not complete; nothing was written";
        printError(message);
        std::cerr << toTerminalText(host.log);
        printExport(json, {}, {}, Failure{analysisFailure(host.log).code, message});
        return 1;
    }
    // Times as cut takes them.
    const int64_t n = r.frameCount();
    // Nothing here means a time could not be placed because the stream model could not be read;
    // this is reported as SourceChanged.
    const auto range = frameRangeOf(*startPlace, *endPlace, path, r.frameIndex);
    if (!range) {
        progress.finish();
        return refuseExport(json, {ErrorCode::SourceChanged,
                                   "export: the frames of " + path +
                                       " cannot be read to place a time; nothing was written"});
    }
    const int64_t start = range->start, end = range->end;
    // One frame is a range too: START may equal END.
    if (const std::string fault =
            rangeFault(a.operand(1), *startPlace, a.operand(2), *endPlace, *range, n);
        !fault.empty()) {
        progress.finish();
        return refuseExport(json,
                            {ErrorCode::RangeOutside, "export: " + fault + "; nothing was written"});
    }
    LogText log;
    progress.stage(stages::kExporting);
    const gapless::ExportResult res =
        gapless::exportRange(path, r, static_cast<int32_t>(start), static_cast<int32_t>(end), log,
                             analysis::realFileSystem(), options);
    progress.finish();
    if (!res.existingOutput.empty()) refuseClobber("export", res.existingOutput);
    std::optional<Failure> failure;
    // Only an unwritten export carries an error; coreFailure puts an output found in place ahead
    // of the log.
    if (!res.written) failure = coreFailure("export", res.existingOutput, log.text);
    printExport(json, res, log.text, failure);
    return res.written ? 0 : 1;
}

int runSpliceOrFromWav(const std::vector<std::string>& args) {
    // Only arguments before -- are scanned, so an operand after it that looks like a flag does not
    // choose the variant. The first of --from-wav and --reencode wins, and without either the
    // plain splice runs.
    for (const auto& arg : args) {
        if (arg == "--") break;
        if (arg == "--from-wav") return runSpliceFromWav(args);
        if (arg == "--reencode") return runSpliceReencode(args);
    }
    return runSplice(args);
}

}  // namespace splicora::cli
