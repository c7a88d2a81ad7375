// splicora-cli cut and splice: the cut and replace buttons without a window.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>

#include "analysis.h"
#include "args.h"
#include "capture_host.h"
#include "commands.h"
#include "cut_record.h"
#include "cutsplice.h"
#include "error_codes.h"
#include "frame_place.h"
#include "json.h"
#include "log_text.h"
#include "output.h"
#include "progress.h"
#include "seams_json.h"

namespace splicora::cli {

namespace {

void printCut(bool json, bool written, const std::string& cutPath, const std::string& recordPath,
              const std::string& log, const std::optional<Failure>& failure = {}) {
    JsonObject o;
    cutPath.empty() ? o.addNull("cut_path") : o.add("cut_path", cutPath);
    recordPath.empty() ? o.addNull("record_path") : o.add("record_path", recordPath);
    if (failure) addError(o, *failure);
    printLog(json, written, log, o);
}

// A refusal of the command line's own: its line on stderr, and with --json
// the empty result with the error.
int refuseCut(bool json, const Failure& failure) {
    printError(failure.message);
    printCut(json, false, {}, {}, {}, failure);
    return 1;
}

// The write-back's report on the edited cut and the seams, as JSON members.
void addWriteBackReport(JsonObject& o, const cutsplice::ReplaceResult& res) {
    JsonObject leftOut;
    leftOut.add("id3v2", res.leftOut.id3v2)
        .add("metadata_frame", res.leftOut.metadataFrame)
        .add("trailing_tags", res.leftOut.trailingTags);
    o.addJson("left_out", leftOut.str());
    o.add("header_updated", res.headerUpdated);
    o.addJson("seams", seamsJson(res.seams));
    res.encoderDelay ? o.add("encoder_delay", int64_t{*res.encoderDelay})
                     : o.addNull("encoder_delay");
    res.encoderPadding ? o.add("encoder_padding", int64_t{*res.encoderPadding})
                       : o.addNull("encoder_padding");
}

}  // namespace

int runCut(const std::vector<std::string>& args) {
    Arguments a;
    if (const int bad = readArguments(args, "cut", {{"json"}, {"no-record"}, {"no-clobber", 'n'}},
                                      {"FILE", "START", "END"}, a))
        return bad;
    const std::vector<std::string>& positional = a.operands();
    const bool json = a.has("json");
    const bool noRecord = a.has("no-record");
    // The window cuts from the full path in its file-name box; a relative
    // FILE is made full the same way, so the record names the source from
    // wherever it is read later.
    std::error_code ec;
    std::string path = std::filesystem::absolute(positional[0], ec).string();
    if (ec) path = positional[0];
    const auto startPlace = parseFramePlace(positional[1]);
    const auto endPlace = parseFramePlace(positional[2]);
    if (!startPlace) return usageError("cut: START is no frame number or time: " + positional[1]);
    if (!endPlace) return usageError("cut: END is no frame number or time: " + positional[2]);

    CaptureHost host;
    ProgressLine progress(ProgressLine::wanted(json));
    const analysis::AnalysisResult r = analyseShowingProgress(path, host, progress);
    if (!r.complete) {
        progress.finish();
        const std::string message =
            "cut: the analysis of " + path + " did not complete; nothing was cut";
        std::cerr << "splicora-cli: " << message << "\n" << toTerminalText(host.log);
        printCut(json, false, {}, {}, {}, Failure{analysisFailure(host.log).code, message});
        return 1;
    }
    const int64_t n = r.frameCount();
    const auto range = frameRangeOf(*startPlace, *endPlace, path, r.frameIndex);
    if (!range) {
        progress.finish();
        return refuseCut(json, {ErrorCode::SourceChanged,
                                "cut: the frames of " + path +
                                    " cannot be read to place a time; nothing was cut"});
    }
    const int64_t start = range->start, end = range->end;

    // Any range of whole frames, one frame included: 1 <= START <= END <= N.
    if (const std::string fault =
            rangeFault(positional[1], *startPlace, positional[2], *endPlace, *range, n);
        !fault.empty()) {
        progress.finish();
        return refuseCut(json, {ErrorCode::RangeOutside, "cut: " + fault + "; nothing was cut"});
    }

    cutsplice::ExtractRequest req;
    req.sourcePath = path;
    req.startFrame = static_cast<int32_t>(start);
    req.endFrame = static_cast<int32_t>(end);
    req.startPos = r.frameIndex[static_cast<size_t>(start - 1)];
    req.endPos = r.frameIndex[static_cast<size_t>(end - 1)];
    req.lastFrameLen = cutsplice::endFrameLength(r.frameIndex, req.endFrame, r.lastFrameLen);
    req.check1 = noRecord ? 1 : 0;
    req.noClobber = a.has("no-clobber");
    req.frameKind = r.frameKind;
    LogText log;
    progress.stage(stages::kCutting);
    const cutsplice::ExtractResult res = cutsplice::extract(req, log);
    progress.finish();
    if (!res.existingOutput.empty()) refuseClobber("cut", res.existingOutput);
    const bool done = res.written && !res.recordFailed;
    std::optional<Failure> failure;
    if (!done) failure = coreFailure("cut", res.existingOutput, log.text);
    // A cut without the record that was asked for cannot be spliced back:
    // the record's failure lines go to stderr (-q or not), the cut's own
    // line (the last) stays on stdout.
    if (!json && res.written && res.recordFailed) {
        const size_t lastLine = log.text.rfind("\r\n", log.text.size() - 3);
        const size_t split = lastLine == std::string::npos ? 0 : lastLine + 2;
        std::cerr << toTerminalText(log.text.substr(0, split)) << std::flush;
        log.text.erase(0, split);
    }
    printCut(json, res.written, res.cutPath, res.recordPath, log.text, failure);
    return done ? 0 : 1;
}

int runSplice(const std::vector<std::string>& args) {
    Arguments a;
    if (const int bad = readArguments(
            args, "splice", {{"json"}, {"no-clobber", 'n'}, {"repair-seams"}}, {"RECORD"}, a))
        return bad;
    const std::string& record = a.operand(0);
    const bool json = a.has("json");
    cutsplice::ReplaceOptions options;
    options.noClobber = a.has("no-clobber");
    options.repairSeams = a.has("repair-seams");

    LogText log;
    ProgressLine progress(ProgressLine::wanted(json));
    progress.stage(stages::kWriting);
    const cutsplice::ReplaceResult res = cutsplice::replaceFromRecord(record, log, options);
    progress.finish();
    if (!res.existingOutput.empty()) refuseClobber("splice", res.existingOutput);
    JsonObject o;
    res.written ? o.add("output_path", res.outputPath) : o.addNull("output_path");
    if (json) {
        // The log right after the output path, the write-back's report after it.
        o.add("log", log.text);
        addWriteBackReport(o, res);
        if (!res.written) addError(o, coreFailure("splice", res.existingOutput, log.text));
        writeOut(o.str() + "\n");
    } else {
        printLog(false, res.written, log.text, o);
    }
    return res.written ? 0 : 1;
}

}  // namespace splicora::cli
