// An edited WAV that does not hold exactly the exported samples is refused
// with one line, and nothing is written.
#include <gtest/gtest.h>

#include "exported_range.h"
#include "failing_fs.h"
#include "gapless.h"
#include "texts.h"
#include "wav_file.h"

using namespace splicora;
using splicora::testing::ExportedRange;
using splicora::testing::gaplessFixture;
using splicora::testing::readFile;
using splicora::testing::RecordingLog;
using splicora::testing::writeFile;

namespace {

TEST(GaplessRefusal, WavOfAnotherShapeWritesNothing) {
    if (gaplessFixture("l3_128_js.mp3").empty()) {
        GTEST_SKIP() << "SPLICORA_GAPLESS_FIXTURE_DIR not set";
    }
    const ExportedRange f("l3_128_js.mp3", 100, 120);
    ASSERT_TRUE(f.analysed.complete);
    const gapless::ExportResult& ex = f.exported;
    ASSERT_TRUE(ex.written);
    const std::string wav = readFile(ex.wavPath);
    const std::string samples = wav.substr(44);
    const int64_t frames = ex.samples;

    // A 16-bit PCM header with the given fields, over the given sample bytes.
    const auto withHeader = [](int rate, int channels, const std::string& body) {
        return gapless::wavHeader(rate, channels, int64_t(body.size()) / (2 * channels)) + body;
    };
    std::string wide = withHeader(44100, 2, samples);
    wide[34] = 24;  // bits per sample
    const struct {
        const char* what;
        std::string bytes;  // empty: no WAV file at all
        std::string_view line;
    } cases[] = {
        {"one sample frame short", withHeader(44100, 2, samples.substr(4)),
         gapless::texts::kWavLength},
        {"one sample frame long", withHeader(44100, 2, samples + std::string(4, '\0')),
         gapless::texts::kWavLength},
        {"another rate", withHeader(48000, 2, samples), gapless::texts::kWavRate},
        {"mono", withHeader(44100, 1, samples.substr(0, samples.size() / 2)),
         gapless::texts::kWavRate},
        {"24-bit", wide, gapless::texts::kWavFormat},
        {"not a WAV file", std::string(5000, 'x'), gapless::texts::kWavOpen},
        {"no WAV file", "", gapless::texts::kWavOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(ex.wavPath);
        if (!c.bytes.empty()) writeFile(ex.wavPath, c.bytes);
        const auto before = f.dir.names();
        RecordingLog log;
        const gapless::SpliceResult r = gapless::spliceFromWav(ex.recordPath, ex.wavPath, log);
        EXPECT_FALSE(r.written);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].rfind(c.line, 0), 0u) << log.lines[0];
        EXPECT_EQ(f.dir.names(), before);
        EXPECT_EQ(readFile(f.source), f.sourceBytes);
    }
    // The line on a wrong length names both lengths.
    writeFile(ex.wavPath, withHeader(44100, 2, samples.substr(4)));
    RecordingLog log;
    gapless::spliceFromWav(ex.recordPath, ex.wavPath, log);
    EXPECT_NE(log.lines.at(0).find(std::to_string(frames - 1)), std::string::npos);
    EXPECT_NE(log.lines.at(0).find(std::to_string(frames)), std::string::npos);
}

// A frame range outside the analysed frames is refused by the export itself,
// whatever its caller checked, and writes nothing.
TEST(GaplessRefusal, ExportOfFramesOutsideTheFileWritesNothing) {
    if (gaplessFixture("l3_128_js.mp3").empty()) {
        GTEST_SKIP() << "SPLICORA_GAPLESS_FIXTURE_DIR not set";
    }
    const ExportedRange f("l3_128_js.mp3", 100, 120);
    ASSERT_TRUE(f.analysed.complete);
    const int32_t n = int32_t(f.analysed.frameIndex.size());
    const struct { int32_t start, end; } cases[] = {{0, 10}, {-5, 10}, {n - 3, n + 1}, {20, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " - " + std::to_string(c.end));
        const auto before = f.dir.names();
        RecordingLog log;
        EXPECT_FALSE(gapless::exportRange(f.source, f.analysed, c.start, c.end, log).written);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(gapless::texts::kNoFrames), std::string::npos) << log.lines[0];
        EXPECT_EQ(f.dir.names(), before);
    }
}

// With -n, an output that appears after the start check and before its commit
// is kept as it is, and nothing of the export or the import is left beside it.
TEST(GaplessRefusal, NoClobberKeepsOutputsThatAppearBeforeTheCommit) {
    if (gaplessFixture("l3_128_js.mp3").empty()) {
        GTEST_SKIP() << "SPLICORA_GAPLESS_FIXTURE_DIR not set";
    }
    const ExportedRange f("l3_128_js.mp3", 100, 120);
    ASSERT_TRUE(f.exported.written);
    const struct {
        const char* what;
        std::string appears;  // in the source's folder
    } cases[] = {
        {"export, WAV", "song-(130-140).wav"},
        {"export, record", "song-(130-140).ini"},
        {"import", "song-rep.mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string appears = f.dir.file(c.appears);
        std::set<std::string> expected = f.dir.names();
        expected.insert(c.appears);
        splicora::testing::FailingFileSystem fs;
        fs.beforeCommit = [&](const std::string& target) {
            if (target == appears) writeFile(target, "keep");
        };
        RecordingLog log;
        std::string existing;
        if (c.appears.ends_with("-rep.mp3")) {
            cutsplice::ReplaceOptions options;
            options.noClobber = true;
            const auto r =
                gapless::spliceFromWav(f.exported.recordPath, f.exported.wavPath, log, fs, options);
            EXPECT_FALSE(r.written);
            existing = r.existingOutput;
        } else {
            const auto r = gapless::exportRange(f.source, f.analysed, 130, 140, log, fs, {true});
            EXPECT_FALSE(r.written);
            existing = r.existingOutput;
        }
        EXPECT_EQ(existing, appears);
        EXPECT_EQ(readFile(appears), "keep");
        EXPECT_EQ(f.dir.names(), expected);
        std::filesystem::remove(appears);
    }
}

}  // namespace
