// The gapless tests' sources, made into the folder SPLICORA_GAPLESS_FIXTURE_DIR
// names, and one of them copied into a folder of its own with a range of its
// frames exported.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "analysis.h"
#include "gapless.h"
#include "test_util.h"

namespace splicora::testing {

// The path of a source file, or empty when the folder is not set.
inline std::string gaplessFixture(const std::string& name) {
    const char* dir = std::getenv("SPLICORA_GAPLESS_FIXTURE_DIR");
    return dir ? std::string(dir) + "/" + name : std::string();
}

// The source file copied as song.<its extension>, analysed, and frames
// start..end exported to WAV beside it (when the analysis completed).
struct ExportedRange {
    TempDir dir;
    std::string source;
    Bytes sourceBytes;
    analysis::AnalysisResult analysed;
    RecordingLog exportLog;
    gapless::ExportResult exported;

    ExportedRange(const std::string& file, int32_t start, int32_t end) {
        source = dir.file("song." + file.substr(file.size() - 3));
        std::filesystem::copy_file(gaplessFixture(file), source);
        sourceBytes = readFile(source);
        analysis::SilentHost host;
        analysed = analysis::analyse(source, host);
        if (analysed.complete) {
            exported = gapless::exportRange(source, analysed, start, end, exportLog);
        }
    }
};

}  // namespace splicora::testing
