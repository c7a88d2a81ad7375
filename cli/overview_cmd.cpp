// splicora-cli overview: the loudness overview of a file, one peak per frame
// of the analysis's frame index or one per column, from the same module as
// the window's player strip.
#include <charconv>
#include <iostream>
#include <optional>

#include "analysis.h"
#include "capture_host.h"
#include "commands.h"
#include "json.h"
#include "overview.h"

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

}  // namespace

int runOverview(const std::vector<std::string>& args) {
    std::string path;
    bool json = false;
    std::optional<int64_t> columns;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--json") {
            json = true;
        } else if (a == "--columns") {
            if (i + 1 == args.size()) return usageError("overview: --columns needs a number");
            columns = parseColumns(args[++i]);
            if (!columns)
                return usageError("overview: --columns takes a whole number from 1 to " +
                                  std::to_string(kMaxColumns) + ": " + args[i]);
        } else if (path.empty() && !(a.size() > 1 && a[0] == '-')) {
            path = a;
        } else {
            return usageError("overview: unexpected argument: " + a);
        }
    }
    if (path.empty()) return usageError("overview: FILE is missing");

    // The analysis gives the frame count: the overview is laid on its frame
    // index, as the window's range controls are.
    CaptureHost host;
    const analysis::AnalysisResult r = analysis::analyse(path, host);
    if (!r.complete) {
        std::cerr << "splicora-cli: overview: the analysis of " << path << " did not complete\n"
                  << toTerminalText(host.log);
        return 1;
    }
    overview::Overview o = overview::makeOverview(path);
    if (!o.decoded) {
        std::cerr << "splicora-cli: overview: no frame of " << path << " could be decoded\n";
        return 1;
    }
    // Frames past the analysis's last (a trailer the decoder took for audio)
    // are left out; frames it did not reach count as silence.
    o.peaks.resize(size_t(r.frameCount()), 0);
    const std::vector<uint8_t> values =
        columns ? overview::columnPeaks(o.peaks, *columns) : o.peaks;

    if (json) {
        // Written here rather than through JsonObject: the peaks are decimals.
        std::string out = "{\"path\":" + jsonString(path) +
                          ",\"frame_count\":" + std::to_string(r.frameCount()) + ",\"peaks_db\":[";
        for (size_t i = 0; i < values.size(); ++i) {
            if (i) out += ',';
            out += dbText(values[i]);
        }
        std::cout << out << "]}\n";
    } else {
        std::string out;
        for (const uint8_t v : values) out += dbText(v) + '\n';
        std::cout << out;
    }
    return 0;
}

}  // namespace splicora::cli
