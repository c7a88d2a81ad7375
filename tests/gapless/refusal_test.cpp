// An edited WAV that does not hold exactly the exported samples is refused
// with one line, and nothing is written.
#include <gtest/gtest.h>

#include "exported_range.h"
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

// The export's record keeps the end frame's own length and the CRC-32 of
// the source's bytes in the range; the import checks the CRC, also for a
// source found beside its moved record. A source name that would put the
// outputs outside its folder is refused by the export.
TEST(GaplessRefusal, TheImportChecksTheSourceAsItWasExported) {
    if (gaplessFixture("l3_128_js.mp3").empty()) {
        GTEST_SKIP() << "SPLICORA_GAPLESS_FIXTURE_DIR not set";
    }
    {
        const ExportedRange f("l3_128_js.mp3", 100, 120);
        ASSERT_TRUE(f.exported.written);
        const int64_t start = f.analysed.frameIndex[99], tail = f.analysed.frameIndex[120];
        const std::string range = f.sourceBytes.substr(size_t(start - 1), size_t(tail - start));
        EXPECT_EQ(readFile(f.exported.recordPath),
                  f.source + "\r\nmp3\r\n " + std::to_string(start) + " \r\n " +
                      std::to_string(f.analysed.frameIndex[119]) + " \r\n " +
                      std::to_string(tail - f.analysed.frameIndex[119]) + " \r\n " +
                      std::to_string(splicora::testing::crcOf(range)) + " \r\n");
    }
    const std::string beside =
        "取り出し元のファイルがINIファイルに書かれた場所にないため、"
        "INIファイルと同じフォルダーにある同じ名前のファイルを使います。(";
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed inside the range" : "unchanged");
        const ExportedRange f("l3_128_js.mp3", 100, 120);
        ASSERT_TRUE(f.exported.written);
        // The folder's files moved into a folder of its own.
        const std::string moved = f.dir.file("moved");
        std::filesystem::create_directory(moved);
        for (const std::string& p : {f.source, f.exported.recordPath, f.exported.wavPath}) {
            std::filesystem::rename(p, moved + "/" + std::filesystem::path(p).filename().string());
        }
        std::string bytes = f.sourceBytes;
        if (changed) bytes[size_t(f.analysed.frameIndex[109] + 100)] ^= 0x10;
        writeFile(moved + "/song.mp3", bytes);
        RecordingLog log;
        const gapless::SpliceResult r = gapless::spliceFromWav(moved + "/song-(100-120).ini",
                                                               moved + "/song-(100-120).wav", log);
        EXPECT_EQ(r.written, !changed);
        ASSERT_GE(log.lines.size(), 2u);
        EXPECT_EQ(log.lines[0], beside + moved + "/song.mp3)");
        if (changed) {
            EXPECT_EQ(log.lines[1],
                      "取り出し元のファイルが取り出した時と変わっています(取り出した範囲のCRC-32が"
                      "INIファイルと合いません)。置き換えを中止します。");
            EXPECT_EQ(f.dir.names(), std::set<std::string>{"moved"});
            EXPECT_FALSE(std::filesystem::exists(moved + "/song-rep.mp3"));
        } else {
            EXPECT_EQ(r.outputPath, moved + "/song-rep.mp3");
        }
    }
    {
        const ExportedRange f("l3_128_js.mp3", 100, 120);
        const std::string bad = f.dir.file("sub/mp3");
        std::filesystem::create_directory(f.dir.file("sub"));
        std::filesystem::copy_file(f.source, bad);
        const auto before = f.dir.names();
        RecordingLog log;
        EXPECT_FALSE(gapless::exportRange(bad, f.analysed, 100, 120, log).written);
        EXPECT_EQ(log.lines,
                  std::vector<std::string>{
                      "WAVを書き出せません。書き出しを中止します。(取り出し元のファイル名が"
                      "「.」と3文字の拡張子で終わっていません)"});
        EXPECT_EQ(f.dir.names(), before);
        EXPECT_EQ(splicora::testing::namesIn(f.dir.file("sub")), std::set<std::string>{"mp3"});
    }
}

}  // namespace
