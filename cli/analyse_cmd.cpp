// splicora-cli analyse: the analysis of one or more files, as the window shows
// it or as JSON Lines.
#include <algorithm>
#include <cstdio>

#include "analysis.h"
#include "args.h"
#include "capture_host.h"
#include "commands.h"
#include "error_codes.h"
#include "json.h"
#include "json_line.h"
#include "messages.h"
#include "output.h"
#include "progress.h"
#include "stream_fields.h"
#include "texts.h"

namespace splicora::cli {

std::string toTerminalText(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
        out += s[i];
    }
    return localizedText(out);
}

namespace {

// The log's last line: why an analysis that did not complete stopped.
std::string lastLogLine(const std::string& log) {
    std::string text = toTerminalText(log);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const size_t nl = text.rfind('\n');
    return nl == std::string::npos ? text : text.substr(nl + 1);
}

struct AnalyseOptions {
    bool json = false;
    bool summary = false;  // no frame index in the JSON
    bool heading = false;  // several files: a heading line before each one's text
};

// Analyses one file and prints its result whole: the text in one write, the
// JSON line under a write lock on stdout (with the frame index, in pieces).
// Returns the file's exit code.
int analyseOne(const std::string& path, const AnalyseOptions& opt) {
    setMessageFile(path);
    CaptureHost host;
    ProgressLine progress(ProgressLine::wanted(opt.json));
    const analysis::AnalysisResult r = analyseShowingProgress(path, host, progress);
    progress.finish();
    std::string text;
    if (opt.json) {
        JsonObject o;
        o.add("path", path)
            .add("complete", r.complete)
            .add("tag_pane", host.tagPane)
            .add("info_pane", host.infoPane)
            .add("log", host.log)
            .add("head_skip", r.headSkip)
            .add("calc_seconds", r.calcSeconds);
        addStreamFields(o, path);
        JsonObject tail;
        tail.add("last_frame_len", r.lastFrameLen);
        if (r.complete) tail.add("frame_count", r.frameCount());
        if (!r.complete) addError(tail, analysisFailure(host.log));
        // With the frame index the line can run to megabytes: it goes out
        // through a fixed buffer as it is written.
        JsonLineWriter line(writeOut, STDOUT_FILENO);
        line.members(o);
        if (!opt.summary) line.add("frame_index", r.frameIndex);
        line.members(tail).finish();
    } else {
        if (opt.heading) text = "==> " + path + " <==\n";
        text += localized(texts::kTagHeading) + "\n" + toTerminalText(host.tagPane) + "\n" +
                localized(texts::kInfoHeading) + "\n" + toTerminalText(host.infoPane);
        // The log holds the analysis's step lines; -q leaves them out where
        // the analysis went through.
        if (!(r.complete && quiet()))
            text += "\n" + localized(texts::kLogHeading) + "\n" + toTerminalText(host.log);
        // The text of an analysis that stopped early is its error report.
        if (r.complete) {
            writeOut(text);
        } else {
            std::fputs(text.c_str(), stderr);
        }
    }
    if (!r.complete && opt.json) printError("analyse: " + path + ": " + lastLogLine(host.log));
    return r.complete ? 0 : 1;
}

}  // namespace

int runAnalyse(const std::vector<std::string>& args) {
    Arguments a;
    if (const int bad = readArguments(args, "analyse", {{"json"}, {"summary"}}, {"FILE..."}, a))
        return bad;
    AnalyseOptions opt;
    opt.json = a.has("json");
    opt.summary = a.has("summary");
    // The text report has no frame index to leave out.
    if (opt.summary && !opt.json) return usageError("analyse: --summary works only with --json");
    opt.heading = a.operands().size() > 1;
    int code = 0;
    for (const std::string& path : a.operands()) {
        code = std::max(code, analyseOne(path, opt));
        if (stdoutFailed()) break;
    }
    return code;
}

}  // namespace splicora::cli
