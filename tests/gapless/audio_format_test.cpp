// The formats editors write and the export's own formats come back through
// the import exactly as the exported 16-bit WAV does: the same samples give
// the same output, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>

#include "exported_range.h"
#include "gapless.h"

using namespace splicora;
using splicora::testing::ExportedRange;
using splicora::testing::gaplessFixture;
using splicora::testing::readFile;
using splicora::testing::RecordingLog;

namespace {

// The import's output from audio, or empty when it was refused.
std::string importFrom(const ExportedRange& f, const std::string& audio) {
    const std::string out = f.dir.file("song-rep.mp3");
    std::filesystem::remove(out);
    RecordingLog log;
    const auto r = gapless::spliceFromWav(f.exported.recordPath, audio, log);
    EXPECT_TRUE(r.written) << (log.lines.empty() ? "" : log.lines.back());
    return r.written ? readFile(out) : std::string();
}

TEST(GaplessFormats, EditorFormatsComeBackAsTheExportedWav) {
    if (gaplessFixture("l3_128_js.mp3").empty()) {
        GTEST_SKIP() << "SPLICORA_GAPLESS_FIXTURE_DIR not set";
    }
    const ExportedRange f("l3_128_js.mp3", 100, 120);
    ASSERT_TRUE(f.exported.written);
    const std::string reference = importFrom(f, f.exported.wavPath);
    ASSERT_FALSE(reference.empty());

    // What an editor saves: ffmpeg writes more than 16 bits as WAVE_FORMAT_EXTENSIBLE.
    const struct {
        const char* what;
        const char* options;
        const char* name;
    } saved[] = {
        {"24-bit extensible", "-c:a pcm_s24le", "e24.wav"},
        {"32-bit float", "-c:a pcm_f32le", "ef.wav"},
        {"32-bit integer", "-c:a pcm_s32le", "e32.wav"},
        {"RF64", "-c:a pcm_s24le -rf64 always", "rf.wav"},
        {"W64", "-c:a pcm_s24le -f w64", "e.w64"},
        {"AIFF", "-c:a pcm_s24be -f aiff", "e.aiff"},
        {"FLAC", "-c:a flac", "e.flac"},
    };
    for (const auto& s : saved) {
        SCOPED_TRACE(s.what);
        const std::string path = f.dir.file(s.name);
        const std::string command = "ffmpeg -nostdin -loglevel error -y -i '" + f.exported.wavPath +
                                    "' " + s.options + " '" + path + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_TRUE(importFrom(f, path) == reference);
    }

    // The export's own formats, found beside the record when no WAV is there.
    const struct {
        gapless::AudioFormat format;
        const char* extension;
    } written[] = {{gapless::AudioFormat::Wav24, "wav"},
                   {gapless::AudioFormat::Float, "wav"},
                   {gapless::AudioFormat::Flac, "flac"},
                   {gapless::AudioFormat::Aiff, "aiff"}};
    for (const auto& w : written) {
        SCOPED_TRACE(w.extension);
        std::filesystem::remove(f.exported.wavPath);
        RecordingLog log;
        gapless::ExportOptions options;
        options.format = w.format;
        const auto r = gapless::exportRange(f.source, f.analysed, 100, 120, log,
                                            analysis::realFileSystem(), options);
        ASSERT_TRUE(r.written) << (log.lines.empty() ? "" : log.lines.back());
        EXPECT_EQ(r.wavPath, f.dir.file(std::string("song-(100-120).") + w.extension));
        EXPECT_EQ(gapless::editedAudioPath(r.recordPath), r.wavPath);
        EXPECT_TRUE(importFrom(f, r.wavPath) == reference);
        std::filesystem::remove(r.wavPath);
    }
}

}  // namespace
