// splicora-cli cut and splice: the cut and replace buttons without a window.
#include <charconv>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>

#include "analysis.h"
#include "capture_host.h"
#include "commands.h"
#include "cutsplice.h"
#include "json.h"

namespace splicora::cli {

namespace {

// Collects mes_out lines as the log shows them: each line and CR LF.
class LogText : public cutsplice::LogSink {
  public:
    void mesOut(const std::string& line) override { text += line + "\r\n"; }
    std::string text;
};

// A frame number: an optional minus sign and decimal digits, nothing else.
// Numbers too large for 32 bits come back saturated, to be refused as out of
// range rather than as malformed.
std::optional<int64_t> parseFrameNumber(const std::string& s) {
    size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (negative) i = 1;
    if (i == s.size()) return std::nullopt;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        v = std::min<int64_t>(v * 10 + (s[i] - '0'),
                              int64_t{std::numeric_limits<int32_t>::max()} + 1);
    }
    return negative ? -v : v;
}

void printCut(bool json, const std::string& cutPath, const std::string& recordPath,
              const std::string& log) {
    if (json) {
        JsonObject o;
        cutPath.empty() ? o.addNull("cut_path") : o.add("cut_path", cutPath);
        recordPath.empty() ? o.addNull("record_path") : o.add("record_path", recordPath);
        o.add("log", log);
        std::cout << o.str() << "\n";
    } else {
        std::cout << toTerminalText(log);
    }
}

// The write-back's report on the edited cut and the seams, as JSON members.
void addWriteBackReport(JsonObject& o, const cutsplice::ReplaceResult& res) {
    JsonObject leftOut;
    leftOut.add("id3v2", res.leftOut.id3v2)
        .add("metadata_frame", res.leftOut.metadataFrame)
        .add("trailing_tags", res.leftOut.trailingTags);
    o.addJson("left_out", leftOut.str());
    o.add("header_updated", res.headerUpdated);
    std::string seams = "[";
    for (const cutsplice::SeamResult& s : res.seams) {
        char seconds[32];  // to_chars: a decimal point whatever the locale
        const auto end = std::to_chars(seconds, seconds + sizeof seconds, s.seconds,
                                       std::chars_format::fixed, 3);
        JsonObject seam;
        seam.add("seam", int64_t{s.seam})
            .add("position", s.position)
            .addJson("seconds", std::string_view(seconds, static_cast<size_t>(end.ptr - seconds)))
            .add("frames_affected", int64_t{s.framesAffected})
            .add("frames_silenced", int64_t{s.framesSilenced});
        seams += (seams.size() > 1 ? "," : "") + seam.str();
    }
    o.addJson("seams", seams + "]");
    res.encoderDelay ? o.add("encoder_delay", int64_t{*res.encoderDelay})
                     : o.addNull("encoder_delay");
    res.encoderPadding ? o.add("encoder_padding", int64_t{*res.encoderPadding})
                       : o.addNull("encoder_padding");
}

}  // namespace

int runCut(const std::vector<std::string>& args) {
    std::vector<std::string> positional;
    bool json = false;
    bool noRecord = false;
    for (const auto& a : args) {
        if (a == "--json") {
            json = true;
        } else if (a == "--no-record") {
            noRecord = true;
        } else if (a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9')) {
            return usageError("cut: unknown option: " + a);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 3) return usageError("cut: FILE, START and END are needed");
    // The window cuts from the full path in its file-name box; a relative
    // FILE is made full the same way, so the record names the source from
    // wherever it is read later.
    std::error_code ec;
    std::string path = std::filesystem::absolute(positional[0], ec).string();
    if (ec) path = positional[0];
    const auto start = parseFrameNumber(positional[1]);
    const auto end = parseFrameNumber(positional[2]);
    if (!start) return usageError("cut: START is not a whole number: " + positional[1]);
    if (!end) return usageError("cut: END is not a whole number: " + positional[2]);

    CaptureHost host;
    const analysis::AnalysisResult r = analysis::analyse(path, host);
    if (!r.complete) {
        std::cerr << "splicora-cli: cut: the analysis of " << path
                  << " did not complete; nothing was cut\n"
                  << toTerminalText(host.log);
        printCut(json, {}, {}, {});
        return 1;
    }
    // The ranges of the two spin controls: start 1 .. N - 1, end 2 .. N.
    const int64_t n = r.frameCount();
    if (*start < 1 || *start > n - 1 || *end < 2 || *end > n) {
        std::cerr << "splicora-cli: cut: START must lie in 1.." << n - 1 << " and END in 2.." << n
                  << " (" << n << " frames); got " << positional[1] << " and " << positional[2]
                  << "\n";
        printCut(json, {}, {}, {});
        return 1;
    }

    cutsplice::ExtractRequest req;
    req.sourcePath = path;
    req.startFrame = static_cast<int32_t>(*start);
    req.endFrame = static_cast<int32_t>(*end);
    req.startPos = r.frameIndex[static_cast<size_t>(*start - 1)];
    req.endPos = r.frameIndex[static_cast<size_t>(*end - 1)];
    req.lastFrameLen = r.lastFrameLen;
    req.check1 = noRecord ? 1 : 0;
    LogText log;
    const cutsplice::ExtractResult res = cutsplice::extract(req, log);
    printCut(json, res.cutPath, res.recordPath, log.text);
    return res.written ? 0 : 1;
}

int runSplice(const std::vector<std::string>& args) {
    std::string record;
    bool json = false;
    cutsplice::ReplaceOptions options;
    std::vector<std::string> rest;
    for (const auto& a : args) {
        if (a == "--repair-seams") {
            options.repairSeams = true;
        } else {
            rest.push_back(a);
        }
    }
    if (const int bad = parsePathAndJson(rest, "splice", "RECORD", record, json)) return bad;

    LogText log;
    const cutsplice::ReplaceResult res = cutsplice::replaceFromRecord(record, log, options);
    if (json) {
        JsonObject o;
        res.written ? o.add("output_path", res.outputPath) : o.addNull("output_path");
        o.add("log", log.text);
        addWriteBackReport(o, res);
        std::cout << o.str() << "\n";
    } else {
        std::cout << toTerminalText(log.text);
    }
    return res.written ? 0 : 1;
}

}  // namespace splicora::cli
