// Parallel runs of `analyse --json` writing to one pipe, as with
// `xargs -P`: every line comes out whole, the long ones with a frame index
// of many pieces as well as the short ones.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "cli_run.h"

namespace splicora::cli {
namespace {

using test_support::quote;
using test_support::runCli;

// count frames of 128 kb/s 44.1 kHz Layer III, 417 bytes each.
void writeFrames(const std::string& path, int count) {
    std::string frame(417, '\x55');
    frame.replace(0, 4, "\xFF\xFB\x90\x64");
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < count; ++i) out << frame;
}

TEST(AnalyseParallel, JsonLinesStayWhole) {
    std::string dir = (std::filesystem::temp_directory_path() / "splicora-par-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const std::string big = dir + "/big.mp3";      // a line of about 140 KB
    const std::string small = dir + "/small.mp3";  // a line of about 600 bytes
    writeFrames(big, 20000);
    writeFrames(small, 3);
    const std::string err = dir + "/err.txt";
    std::map<std::string, std::string> expected;
    for (const auto& f : {big, small}) expected[f] = runCli({"analyse", "--json", f}, err).out;

    std::string script;
    for (int i = 0; i < 6; ++i) {
        for (const auto& f : {big, small}) {
            script += quote(SPLICORA_CLI) + " analyse --json " + quote(f) + " & ";
        }
    }
    script += "wait";
    const std::string out = test_support::runShell(script).out;

    std::istringstream lines(out);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        const bool isBig = line.find("big.mp3") != std::string::npos;
        EXPECT_EQ(line + "\n", expected[isBig ? big : small]) << "line " << count;
    }
    EXPECT_EQ(count, 12);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace splicora::cli
