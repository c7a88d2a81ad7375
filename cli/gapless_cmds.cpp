// splicora-cli export and splice --from-wav: a frame range out as a WAV file
// and back in through an aligned re-encode, without a window.
#include <filesystem>
#include <iostream>

#include "analysis.h"
#include "capture_host.h"
#include "commands.h"
#include "gapless.h"
#include "json.h"

namespace splicora::cli {

namespace {

class LogText : public cutsplice::LogSink {
  public:
    void mesOut(const std::string& line) override { text += line + "\r\n"; }
    std::string text;
};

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

void printExport(bool json, const gapless::ExportResult& r, const std::string& log) {
    if (!json) {
        std::cout << toTerminalText(log);
        return;
    }
    JsonObject o;
    r.written ? o.add("wav_path", r.wavPath) : o.addNull("wav_path");
    r.recordPath.empty() ? o.addNull("record_path") : o.add("record_path", r.recordPath);
    o.add("samples", r.samples);
    o.add("sample_rate", int64_t{r.sampleRate});
    o.add("channels", int64_t{r.channels});
    o.add("first_sample", r.firstSample);
    o.add("log", log);
    std::cout << o.str() << "\n";
}

}  // namespace

int runExport(const std::vector<std::string>& args) {
    std::vector<std::string> positional;
    bool json = false;
    for (const auto& a : args) {
        if (a == "--json") {
            json = true;
        } else if (a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9')) {
            return usageError("export: unknown option: " + a);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 3) return usageError("export: FILE, START and END are needed");
    std::error_code ec;
    std::string path = std::filesystem::absolute(positional[0], ec).string();
    if (ec) path = positional[0];
    const auto start = parseFrameNumber(positional[1]);
    const auto end = parseFrameNumber(positional[2]);
    if (!start) return usageError("export: START is not a whole number: " + positional[1]);
    if (!end) return usageError("export: END is not a whole number: " + positional[2]);

    CaptureHost host;
    const analysis::AnalysisResult r = analysis::analyse(path, host);
    if (!r.complete) {
        std::cerr << "splicora-cli: export: the analysis of " << path
                  << " did not complete; nothing was written\n"
                  << toTerminalText(host.log);
        printExport(json, {}, {});
        return 1;
    }
    const int64_t n = r.frameCount();
    if (*start < 1 || *end > n || *start > *end) {
        std::cerr << "splicora-cli: export: START and END must lie in 1.." << n
                  << " with START <= END; got " << positional[1] << " and " << positional[2]
                  << "\n";
        printExport(json, {}, {});
        return 1;
    }
    LogText log;
    const gapless::ExportResult res = gapless::exportRange(path, r, static_cast<int32_t>(*start),
                                                           static_cast<int32_t>(*end), log);
    printExport(json, res, log.text);
    return res.written ? 0 : 1;
}

bool wantsFromWav(const std::vector<std::string>& args) {
    for (const auto& a : args) {
        if (a == "--from-wav") return true;
    }
    return false;
}

int runSpliceFromWav(const std::vector<std::string>& args) {
    std::vector<std::string> positional;
    bool json = false;
    for (const auto& a : args) {
        if (a == "--json") {
            json = true;
        } else if (a == "--from-wav") {
        } else if (a.size() > 1 && a[0] == '-') {
            return usageError("splice: unknown option: " + a);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.empty() || positional.size() > 2) {
        return usageError("splice: RECORD and at most one WAV are needed");
    }
    const std::string& record = positional[0];
    const std::string wav =
        positional.size() == 2 ? positional[1] : gapless::wavPathForRecord(record);

    LogText log;
    const gapless::SpliceResult res = gapless::spliceFromWav(record, wav, log);
    if (json) {
        JsonObject o;
        res.written ? o.add("output_path", res.outputPath) : o.addNull("output_path");
        o.add("log", log.text);
        if (res.written) {
            o.add("reencoded_frames", std::vector<int32_t>{static_cast<int32_t>(res.firstReplaced),
                                                           static_cast<int32_t>(res.lastReplaced)});
        } else {
            o.addNull("reencoded_frames");
        }
        const std::string_view fb = fallbackName(res.fallback);
        fb.empty() ? o.addNull("fallback") : o.add("fallback", fb);
        std::cout << o.str() << "\n";
    } else {
        std::cout << toTerminalText(log.text);
    }
    return res.written ? 0 : 1;
}

}  // namespace splicora::cli
