// splicora-cli overview: the loudness overview of a file, one peak per frame
// of the analysis's frame index or one per column, from the same module as
// the window's player strip.
#include <charconv>
#include <cstdio>
#include <optional>

#include "analysis.h"
#include "args.h"
#include "capture_host.h"
#include "commands.h"
#include "error_codes.h"
#include "json.h"
#include "output.h"
#include "overview.h"
#include "progress.h"

namespace splicora::cli {

namespace {

// A column count: decimal digits only, 1 to kMaxColumns.
constexpr int64_t kMaxColumns = 1'000'000;

std::optional<int64_t> parseColumns(const std::string& s) {
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < 1 || v > kMaxColumns)
        return std::nullopt;
    return v;
}

// A peak in dBFS as the shortest decimal: "-96", "-12.5", "0".
std::string dbText(uint8_t peak) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, overview::peakDb(peak));
    return std::string(buf, r.ptr);
}

// The decoded frames as the progress line's fraction of the overview stage.
class ProgressSink : public overview::Sink {
  public:
    explicit ProgressSink(ProgressLine& progress) : m_progress(progress) {}
    void frameCount(int64_t frames) override {
        m_total = frames;
        show();
    }
    void peaks(int64_t, const uint8_t*, size_t count) override {
        m_done += static_cast<int64_t>(count);
        show();
    }

  private:
    void show() {
        if (m_total > 0) m_progress.set(static_cast<double>(m_done) / static_cast<double>(m_total));
    }
    ProgressLine& m_progress;
    int64_t m_total = 0;  // the calls come one at a time, from either worker
    int64_t m_done = 0;
};

// A refusal: its line on stderr, and with --json a JSON line with the error.
int refuseOverview(bool json, const std::string& path, const Failure& failure) {
    printError(failure.message);
    if (json) {
        JsonObject line;
        line.add("path", path).addNull("frame_count").addNull("peaks_db");
        writeOut(addError(line, failure).str() + "\n");
    }
    return 1;
}

}  // namespace

int runOverview(const std::vector<std::string>& args) {
    Arguments a;
    if (const int bad =
            readArguments(args, "overview", {{"json"}, {"columns", 0, true}}, {"FILE"}, a))
        return bad;
    const std::string& path = a.operand(0);
    const bool json = a.has("json");
    std::optional<int64_t> columns;
    if (const auto text = a.value("columns")) {
        columns = parseColumns(*text);
        if (!columns)
            return usageError("overview: --columns takes a whole number from 1 to " +
                              std::to_string(kMaxColumns) + ": " + *text);
    }

    // The analysis gives the frame count: the overview is laid on its frame
    // index, as the window's range controls are.
    CaptureHost host;
    ProgressLine progress(ProgressLine::wanted(json));
    const analysis::AnalysisResult r = analyseShowingProgress(path, host, progress);
    if (!r.complete) {
        progress.finish();
        std::fputs(toTerminalText(host.log).c_str(), stderr);
        return refuseOverview(json, path,
                              {analysisFailure(host.log).code,
                               "overview: the analysis of " + path + " did not complete"});
    }
    progress.stage(stages::kDecoding);
    ProgressSink sink(progress);
    overview::Overview o = overview::makeOverview(path, &sink);
    progress.finish();
    // A file shortened after the analysis or while it was decoded: the frames
    // past its new end would read as silence.
    if (o.shortened || (o.decoded && o.fileSize < r.fileSize)) {
        printError("overview: " + path +
                   " was shortened while it was read; the overview is incomplete");
        return 1;
    }
    if (!o.decoded) {
        return refuseOverview(
            json, path,
            {ErrorCode::DecodeFailed, "overview: no frame of " + path + " could be decoded"});
    }
    // Frames past the analysis's last (a trailer the decoder took for audio)
    // are left out; frames it did not reach count as silence.
    o.peaks.resize(size_t(r.frameCount()), 0);
    const std::vector<uint8_t> values =
        columns ? overview::columnPeaks(o.peaks, *columns) : o.peaks;

    if (json) {
        // The peaks are decimals: the array is written as JSON text.
        std::string peaks = "[";
        for (size_t i = 0; i < values.size(); ++i) {
            if (i) peaks += ',';
            peaks += dbText(values[i]);
        }
        JsonObject line;
        line.add("path", path).add("frame_count", r.frameCount()).addJson("peaks_db", peaks + "]");
        writeOut(line.str() + "\n");
    } else {
        std::string out;
        for (const uint8_t v : values) out += dbText(v) + '\n';
        writeOut(out);
    }
    return 0;
}

}  // namespace splicora::cli
