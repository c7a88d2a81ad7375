// An edited WAV the import cannot take (no samples, another rate or channel
// count, no PCM, no audio file) is refused with one line, and nothing is
// written.
#include <gtest/gtest.h>
#include <unistd.h>

#include "../cutsplice/texts.h"
#include "exported_range.h"
#include "failing_fs.h"
#include "gapless.h"
#include "texts.h"
#include "wav_bytes.h"

using namespace splicora;
using splicora::testing::ExportedRange;
using splicora::testing::FailingFileSystem;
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

    // A 16-bit PCM header with the given fields, over the given sample bytes.
    const auto withHeader = [](int rate, int channels, const std::string& body) {
        return splicora::testing::wavHeader(rate, channels, int64_t(body.size()) / (2 * channels)) +
               body;
    };
    // The same bytes taken as 8-bit mu-law: compressed data, not PCM.
    std::string ulaw = withHeader(44100, 2, samples);
    ulaw[20] = 7;     // format tag
    ulaw[28] = 0x88;  // bytes per second: 88200
    ulaw[29] = 0x58;
    ulaw[30] = 0x01;
    ulaw[32] = 2;  // block align
    ulaw[34] = 8;  // bits per sample
    const struct {
        const char* what;
        std::string bytes;  // empty: no WAV file at all
        std::string_view line;
    } cases[] = {
        {"no samples", withHeader(44100, 2, ""), gapless::texts::kWavEmpty},
        {"another rate", withHeader(48000, 2, samples), gapless::texts::kWavRate},
        {"mono", withHeader(44100, 1, samples.substr(0, samples.size() / 2)),
         gapless::texts::kWavRate},
        {"mu-law", ulaw, gapless::texts::kWavFormat},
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

// The real file system, but the file at path is cut to keep bytes just after
// it is opened: a file that shrinks while it is read.
class ShrinkingFileSystem : public FailingFileSystem {
  public:
    ShrinkingFileSystem(std::string path, int64_t keep) : m_path(std::move(path)), m_keep(keep) {}
    std::unique_ptr<analysis::ByteReader> openReader(const std::string& path,
                                                     analysis::OpenError& err) override {
        auto r = FailingFileSystem::openReader(path, err);
        if (r && path == m_path) {
            EXPECT_EQ(::truncate(path.c_str(), m_keep), 0);
        }
        return r;
    }

  private:
    std::string m_path;
    int64_t m_keep;
};

// The import's other ways to fail each say why in their last line and write
// nothing: a WAV or source that shrinks while it is read, an output that is
// one of the inputs, a full disk.
TEST(GaplessRefusal, ImportFailuresSayWhyAndWriteNothing) {
    if (gaplessFixture("l3_128_js.mp3").empty()) {
        GTEST_SKIP() << "SPLICORA_GAPLESS_FIXTURE_DIR not set";
    }
    const ExportedRange f("l3_128_js.mp3", 100, 120);
    ASSERT_TRUE(f.exported.written);
    const std::string wavBytes = readFile(f.exported.wavPath);
    const std::string recordBytes = readFile(f.exported.recordPath);
    const std::string out = f.dir.file("song-rep.mp3");
    const std::string shrunk = "ファイルが途中で短くなりました";
    struct Case {
        const char* what;
        std::string record;  // where the record is put (a copy of the exported one)
        std::string wav;     // where the WAV is put
        std::unique_ptr<FailingFileSystem> fs;
        std::string_view line;
        std::string reason;  // in the line's brackets
        std::string bytes = {};  // of the WAV, when not the exported one
    };
    std::vector<Case> cases;
    const std::string rec = f.exported.recordPath, wav = f.exported.wavPath;
    cases.push_back({"WAV shrinks while read", rec, wav,
                     std::make_unique<ShrinkingFileSystem>(wav, int64_t(wavBytes.size()) / 2),
                     gapless::texts::kWavRead, shrunk});
    // One of another length goes to the seam healer, which reads it again.
    const int64_t longer = f.exported.samples + 3000;
    cases.push_back({"longer WAV shrinks while read", rec, wav,
                     std::make_unique<ShrinkingFileSystem>(wav, int64_t(wavBytes.size()) / 2),
                     gapless::texts::kWavRead, shrunk,
                     splicora::testing::wavHeader(44100, 2, longer) + wavBytes.substr(44) +
                         std::string(3000 * 4, '\0')});
    // Cut to half once the audio was re-encoded, as the output is created.
    auto shrinks = std::make_unique<FailingFileSystem>();
    shrinks->beforeCreate = [&](const std::string&) {
        EXPECT_EQ(::truncate(f.source.c_str(), int64_t(f.sourceBytes.size()) / 2), 0);
    };
    cases.push_back({"source shrinks while read", rec, wav, std::move(shrinks),
                     cutsplice::texts::kReplaceWriteFailed, shrunk});
    cases.push_back({"record named as the output", out, wav, std::make_unique<FailingFileSystem>(),
                     cutsplice::texts::kReplaceOutputIsInput, out});
    cases.push_back({"WAV named as the output", rec, out, std::make_unique<FailingFileSystem>(),
                     cutsplice::texts::kReplaceOutputIsInput, out});
    cases.push_back({"edited cut named as the output", f.dir.file("song-rep.ini"), wav,
                     std::make_unique<FailingFileSystem>(), cutsplice::texts::kReplaceOutputIsInput,
                     out});
    auto full = std::make_unique<FailingFileSystem>();
    full->failWriteAfter = 5000;
    cases.push_back({"disk full", rec, wav, std::move(full), cutsplice::texts::kReplaceWriteFailed,
                     analysis::errnoReason(ENOSPC)});
    // Neither at its recorded path nor beside the record.
    cases.push_back({"source missing", rec, wav, std::make_unique<FailingFileSystem>(),
                     cutsplice::texts::kReplaceSourceMissing, f.source});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& name : f.dir.names()) std::filesystem::remove(f.dir.file(name));
        const bool missing = c.line == cutsplice::texts::kReplaceSourceMissing;
        if (!missing) writeFile(f.source, f.sourceBytes);
        writeFile(c.record, recordBytes);
        writeFile(c.wav, c.bytes.empty() ? wavBytes : c.bytes);
        const auto before = f.dir.names();
        RecordingLog log;
        const gapless::SpliceResult r = gapless::spliceFromWav(c.record, c.wav, log, *c.fs);
        EXPECT_FALSE(r.written);
        // The refusal ends the log (the write's step lines may come before it).
        ASSERT_FALSE(log.lines.empty());
        EXPECT_EQ(log.lines.back(), std::string(c.line) + c.reason + ")");
        EXPECT_EQ(f.dir.names(), before);
        EXPECT_EQ(readFile(c.record), recordBytes);
    }
    // A source whose analysis stops: the analysis's own last line, in brackets.
    writeFile(f.source, f.sourceBytes.substr(0, 3000) + std::string(60000, '\0'));
    writeFile(rec, recordBytes);
    RecordingLog log;
    EXPECT_FALSE(gapless::spliceFromWav(rec, wav, log).written);
    ASSERT_EQ(log.lines.size(), 1u);
    const std::string& line = log.lines[0];
    EXPECT_EQ(line.rfind(std::string(gapless::texts::kSourceAnalysis) + "(", 0), 0u) << line;
    EXPECT_GT(line.size(), gapless::texts::kSourceAnalysis.size() + 2) << line;
    EXPECT_EQ(line.back(), ')');
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
}

// The export's record that cannot be committed takes its WAV away again; a
// full disk is named.
TEST(GaplessRefusal, ExportLeavesNoWavWithoutItsRecord) {
    if (gaplessFixture("l3_128_js.mp3").empty()) {
        GTEST_SKIP() << "SPLICORA_GAPLESS_FIXTURE_DIR not set";
    }
    const ExportedRange f("l3_128_js.mp3", 100, 120);
    ASSERT_TRUE(f.analysed.complete);
    const std::string wav = f.exported.wavPath;
    std::filesystem::remove(wav);
    std::filesystem::remove(f.exported.recordPath);
    FailingFileSystem recordFails;
    recordFails.failWriterNumber = 1;  // the WAV is created first, its record second
    recordFails.failCommit = true;
    FailingFileSystem full;
    full.failWriteAfter = 3000;
    const struct {
        const char* what;
        FailingFileSystem& fs;
        std::vector<std::string> lines;
    } cases[] = {
        {"record not committed",
         recordFails,
         {std::string(cutsplice::texts::kRecordWriteFailed) +
              std::string(cutsplice::texts::kReasonWriteFailed) + ")",
          std::string(gapless::texts::kAudioRemoved) + wav + ")"}},
        {"disk full",
         full,
         {std::string(gapless::texts::kExportFailed) + analysis::errnoReason(ENOSPC) + ")"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = f.dir.names();
        RecordingLog log;
        const auto r = gapless::exportRange(f.source, f.analysed, 100, 120, log, c.fs);
        EXPECT_FALSE(r.written);
        EXPECT_EQ(log.lines, c.lines);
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

