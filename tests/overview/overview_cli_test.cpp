// splicora-cli overview, run as a separate process: its numbers are the
// library's, per frame of the analysis and per column.
#include <gtest/gtest.h>

#include <sstream>

#include "cli_run.h"
#include "overview.h"
#include "signal_files.h"

using namespace splicora::overview;

namespace {

using splicora::cli::test_support::runShell;
using splicora::cli::test_support::ShellOutcome;

// Standard error goes to /dev/null, so `out` holds only what the command prints on standard
// output.
ShellOutcome runOverviewCli(const std::string& args) {
    return runShell(std::string(SPLICORA_CLI) + " overview " + args + " 2>/dev/null");
}

// The numbers of the JSON array member `key`.
std::vector<double> jsonNumbers(const std::string& json, const std::string& key) {
    std::vector<double> out;
    // The values start after the quote, the key, the closing quote, colon and bracket, hence
    // key.size() + 4; for "peaks_db" that skips 12 characters. They end at the first ']' after the
    // key. A missing key or an empty array gives an empty vector.
    const size_t at = json.find("\"" + key + "\":[");
    if (at == std::string::npos) return out;
    std::istringstream in(
        json.substr(at + key.size() + 4, json.find(']', at) - at - key.size() - 4));
    std::string item;
    while (std::getline(in, item, ',')) out.push_back(std::stod(item));
    return out;
}

std::vector<double> inDb(const std::vector<uint8_t>& peaks) {
    std::vector<double> out;
    // These are the dB values the command is expected to print for each peak byte.
    for (const uint8_t p : peaks) out.push_back(peakDb(p));
    return out;
}

TEST(OverviewCli, PrintsTheLibrarysPeaksPerFrameAndPerColumn) {
    splicora::testing::ScratchDir dir("splicora-overview-cli");
    const std::string file = dir.file("gap.mp3");
    ASSERT_TRUE(splicora::testing::makeMp3(splicora::testing::kGapSignal, file));
    const Overview o = makeOverview(file);
    ASSERT_EQ(o.frameCount(), 424);

    const ShellOutcome frames = runOverviewCli("--json '" + file + "'");
    EXPECT_EQ(frames.exitCode(), 0);
    // A result of 0 from rfind at position 0 means the output begins with this prefix.
    EXPECT_EQ(frames.out.rfind("{\"path\":\"" + file + "\",\"frame_count\":424,\"peaks_db\":[", 0),
              0u);
    // The values are compared exactly, so each printed number must read back as the same double
    // that peakDb gives.
    EXPECT_EQ(jsonNumbers(frames.out, "peaks_db"), inDb(o.peaks));

    const ShellOutcome columns = runOverviewCli("--json --columns 50 '" + file + "'");
    EXPECT_EQ(columns.exitCode(), 0);
    EXPECT_EQ(jsonNumbers(columns.out, "peaks_db"), inDb(columnPeaks(o.peaks, 50)));

    // Without --json: one value a line, the same values.
    const ShellOutcome lines = runOverviewCli("--columns 50 '" + file + "'");
    std::istringstream in(lines.out);
    std::vector<double> values;
    for (std::string line; std::getline(in, line);) values.push_back(std::stod(line));
    EXPECT_EQ(values, inDb(columnPeaks(o.peaks, 50)));
}

TEST(OverviewCli, ExitCodes) {
    const struct {
        const char* args;
        int code;
    } cases[] = {
        {"/nonexistent/a.mp3", 1}, {"/dev/null", 1},         {"", 2},
        {"--columns 0 a.mp3", 2},  {"--columns x a.mp3", 2}, {"a.mp3 b.mp3", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(runOverviewCli(c.args).exitCode(), c.code) << c.args;
}

}  // namespace
