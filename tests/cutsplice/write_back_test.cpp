// Writing back edited cuts that real encoders made (lame, ffmpeg, twolame):
// what is left out of the edited cut, the output's corrected header, the
// Layer III seam report and its repair, and byte-for-byte round trips of
// unedited cuts.
#include <gtest/gtest.h>

#include <algorithm>

#include "analysed_request.h"
#include "analysis.h"
#include "crc16.h"
#include "cutsplice.h"
#include "failing_fs.h"
#include "info_frame.h"
#include "layer3_side_info.h"
#include "seam_test_util.h"

using namespace splicora;
using namespace splicora::cutsplice;
using namespace splicora::stream;
using namespace splicora::testing;

namespace {

bool run(const std::string& command) { return std::system((command + " 2>&1").c_str()) == 0; }

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// A fixture copied into a folder of its own, analysed, frames start..end cut out.
struct CutFixture {
    TempDir dir;
    std::string source;
    Bytes sourceBytes;
    ExtractResult cut;
    Bytes original;  // the cut as extracted
    int64_t startPos = 0, tailPos = 0;

    CutFixture(const std::string& name, int32_t start, int32_t end) {
        sourceBytes = readFile(fixture(name));
        source = dir.file("src." + name.substr(name.size() - 3));
        writeFile(source, sourceBytes);
        prepare(start, end);
    }
    void prepare(int32_t start, int32_t end) {
        analysis::SilentHost host;
        const analysis::AnalysisResult r = analysis::analyse(source, host);
        if (!r.complete || r.frameCount() < end) return;  // cut stays unwritten
        const ExtractRequest req = requestFor(source, r, start, end);
        RecordingLog log;
        cut = extract(req, log);
        original = readFile(cut.cutPath);
        startPos = req.startPos;
        tailPos = int64_t{req.endPos} + req.lastFrameLen;
    }
    // The original cut decoded at half volume, re-encoded by command (with
    // "IN" and "OUT" standing for the files) into the cut's place.
    bool reencode(const std::string& command) const {
        const std::string wav = dir.file("cut.wav"), in = dir.file("orig." + ext());
        writeFile(in, original);
        std::string c = command;
        c.replace(c.find("IN"), 2, quoted(wav));
        c.replace(c.find("OUT"), 3, quoted(cut.cutPath));
        return run("ffmpeg -nostdin -v error -y -i " + quoted(in) + " -af volume=0.5 " +
                   quoted(wav)) &&
               run(c);
    }
    std::string ext() const { return source.substr(source.size() - 3); }
    ReplaceResult replace(RecordingLog& log, ReplaceOptions options = {}) const {
        return replaceFromRecord(cut.recordPath, log, options);
    }
    Bytes output() const { return readFile(dir.file("src-rep." + ext())); }
};

class WriteBack : public SeamFiles {};

}  // namespace

// Unedited cuts go back whole, the log is the three steps and nothing else,
// and the report finds nothing: also for a cut starting at the Info frame,
// behind ffmpeg's ID3v2 tag, with frame CRCs, in VBR and in Layer II.
TEST_F(WriteBack, UneditedCutsGoBackByteForByte) {
    const struct {
        const char* file;
        int32_t start, end;
    } cases[] = {
        {"lame128.mp3", 200, 400},  {"lame128.mp3", 1, 400},       {"ffmpeg128.mp3", 1, 300},
        {"ffmpeg128.mp3", 50, 700}, {"lame128_crc.mp3", 200, 400}, {"twolame192.mp2", 100, 300},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.file) + " " + std::to_string(c.start);
        CutFixture f(c.file, c.start, c.end);
        ASSERT_TRUE(f.cut.written) << what;
        RecordingLog log;
        const ReplaceResult r = f.replace(log);
        ASSERT_TRUE(r.written) << what;
        EXPECT_EQ(f.output(), f.sourceBytes) << what;
        for (const std::string& line : log.lines)
            EXPECT_EQ(line.rfind("置き換え処理 ", 0), 0u) << what << ": " << line;
        EXPECT_EQ(r.leftOut.id3v2 + r.leftOut.metadataFrame + r.leftOut.trailingTags, 0) << what;
        EXPECT_FALSE(r.headerUpdated) << what;
        for (const SeamResult& s : r.seams) EXPECT_EQ(s.framesAffected, 0) << what;
    }
}

// The last bytes of an unedited cut that look like an ID3v1 tag are the
// source's audio: the cut goes back whole.
TEST_F(WriteBack, SourceBytesThatLookLikeATagStay) {
    CutFixture probe("lame128.mp3", 200, 400);
    Bytes bytes = probe.sourceBytes;
    bytes.replace(static_cast<size_t>(probe.tailPos - 1 - 128), 3, "TAG");
    writeFile(probe.source, bytes);
    probe.sourceBytes = bytes;
    probe.prepare(200, 400);
    RecordingLog log;
    ASSERT_TRUE(probe.replace(log).written);
    EXPECT_EQ(probe.output(), bytes);
}

// Re-encoded cuts: what the encoder wrote around the audio is left out (and
// logged after step 2/3), the output holds one metadata frame, its first,
// whose counts, music length and CRCs agree with the output as the source's
// agreed with the source, and the tail's first frames are reported.
TEST_F(WriteBack, ReencodedCutsGetOneCorrectHeader) {
    const struct {
        const char* what;
        const char* file;
        int32_t start, end;
        const char* encode;
        const char* leftOutLine;
        bool id3v2, trailing;
    } cases[] = {
        {"lame", "lame128.mp3", 200, 400, "lame --quiet -b 128 IN OUT",
         "書き戻すファイルのInfoフレームを除きました", false, false},
        {"lame with tags", "lame128.mp3", 200, 400,
         "lame --quiet -b 128 --add-id3v2 --tt edit --ta me IN OUT",
         "書き戻すファイルのID3v2タグ(120バイト)とInfoフレームとID3v1タグ(128バイト)を除きました",
         true, true},
        {"ffmpeg", "lame128.mp3", 200, 400,
         "ffmpeg -nostdin -v error -y -i IN -c:a libmp3lame -b:a 128k OUT", nullptr, true, false},
        {"ffmpeg into ffmpeg", "ffmpeg128.mp3", 200, 400,
         "ffmpeg -nostdin -v error -y -i IN -c:a libmp3lame -b:a 128k OUT", nullptr, true, false},
        {"lame from the start", "lame128.mp3", 1, 400, "lame --quiet -b 128 IN OUT", nullptr, false,
         false},
    };
    for (const auto& c : cases) {
        CutFixture f(c.file, c.start, c.end);
        ASSERT_TRUE(f.reencode(c.encode)) << c.what;
        RecordingLog log;
        const ReplaceResult r = f.replace(log);
        ASSERT_TRUE(r.written) << c.what;
        const Walked src(f.sourceBytes), out(f.output());

        // The log: the steps, the left-out line after step 2/3, then ours.
        const auto step2End = std::find(log.lines.begin(), log.lines.end(), kFullSteps[3]);
        ASSERT_NE(step2End, log.lines.end());
        const bool fromStart = c.start == 1;
        if (c.leftOutLine) {
            EXPECT_EQ(*(step2End + 1), c.leftOutLine) << c.what;
        }
        EXPECT_EQ(r.leftOut.id3v2 > 0, c.id3v2) << c.what;
        EXPECT_EQ(r.leftOut.metadataFrame > 0, !fromStart) << c.what;
        EXPECT_EQ(r.leftOut.trailingTags > 0, c.trailing) << c.what;
        ASSERT_TRUE(r.encoderDelay && r.encoderPadding) << c.what;
        EXPECT_GT(*r.encoderDelay, 0);

        // One metadata frame, the first; the frames field counts as the source's did.
        ASSERT_EQ(out.audioStart, src.audioStart) << c.what;
        ASSERT_EQ(out.audioEnd, static_cast<int64_t>(out.bytes.size())) << c.what;
        for (size_t k = 1; k < out.frames.size(); ++k)
            ASSERT_FALSE(findMetadataFrame(out.frame(k))) << c.what << " frame " << k;
        const auto srcMeta = findMetadataFrame(src.frame(0));
        const auto outMeta = findMetadataFrame(out.frame(0));
        ASSERT_TRUE(srcMeta && outMeta && srcMeta->tag && outMeta->tag) << c.what;
        EXPECT_TRUE(r.headerUpdated) << c.what;
        EXPECT_EQ(int64_t{*outMeta->frames} - static_cast<int64_t>(out.frames.size()),
                  int64_t{*srcMeta->frames} - static_cast<int64_t>(src.frames.size()))
            << c.what;
        EXPECT_EQ(int64_t{*outMeta->bytes} - static_cast<int64_t>(out.bytes.size()),
                  int64_t{*srcMeta->bytes} - static_cast<int64_t>(src.bytes.size()))
            << c.what;
        EXPECT_TRUE(outMeta->tag->tagCrcValid) << c.what;
        EXPECT_EQ(outMeta->tag->musicCrc, crc16Reflected(out.range(out.frames[1], out.audioEnd)))
            << c.what;
        EXPECT_EQ(outMeta->tag->musicLength, static_cast<uint32_t>(out.audioEnd - out.audioStart))
            << c.what;
        // The seek table ascends over the output.
        const auto toc =
            out.range(out.frames[0] + outMeta->tocOffset, out.frames[0] + outMeta->tocOffset + 100);
        EXPECT_TRUE(std::is_sorted(toc.begin(), toc.end())) << c.what;
        EXPECT_GT(toc[99], 200);

        // Head past its first frame, and the tail, are the source's bytes.
        const auto head = [&](const Bytes& b) {
            const auto headerEnd = static_cast<size_t>(out.frames[1]);
            return fromStart ? Bytes() : b.substr(headerEnd, f.startPos - 1 - headerEnd);
        };
        EXPECT_TRUE(head(out.bytes) == head(f.sourceBytes)) << c.what;
        const size_t tail = f.sourceBytes.size() - static_cast<size_t>(f.tailPos - 1);
        EXPECT_EQ(out.bytes.substr(out.bytes.size() - tail), f.sourceBytes.substr(f.tailPos - 1))
            << c.what;

        // The tail's first frames reach back into the edited cut.
        ASSERT_EQ(r.seams.size(), fromStart ? 1u : 2u) << c.what;
        const SeamResult& s2 = r.seams.back();
        EXPECT_EQ(s2.seam, 2);
        EXPECT_GT(s2.framesAffected, 0) << c.what;
        EXPECT_EQ(s2.position, static_cast<int64_t>(out.bytes.size() - tail) + 1) << c.what;
        const auto audioFramesBefore =
            std::count_if(out.frames.begin() + 1, out.frames.end(),
                          [&](int64_t at) { return at < s2.position - 1; });
        EXPECT_NEAR(s2.seconds, audioFramesBefore * 1152 / 44100.0, 0.001) << c.what;
        EXPECT_EQ(log.lines.back().rfind("書き戻すファイルのエンコーダー遅延: ", 0), 0u) << c.what;
    }
}

// The header is corrected after the copies where the writer can overwrite
// it, before them where it only appends: the output is the same either way,
// with the header in the head or in the edited cut, seams repaired or not,
// and its music CRC covers the output's audio as written (silenced frames too).
TEST_F(WriteBack, HeaderCorrectionIsTheSameForAppendOnlyWriters) {
    const struct {
        int32_t start;
        bool repair;
    } cases[] = {{200, false}, {200, true}, {1, false}};
    for (const auto& c : cases) {
        CutFixture f("lame128.mp3", c.start, 400);
        ASSERT_TRUE(f.reencode("lame --quiet -b 128 IN OUT")) << c.start;
        ReplaceOptions options;
        options.repairSeams = c.repair;
        RecordingLog log, appendLog;
        const ReplaceResult r = f.replace(log, options);
        ASSERT_TRUE(r.written && r.headerUpdated) << c.start;
        const Bytes rewritten = f.output();
        const Walked out(rewritten);
        const auto meta = findMetadataFrame(out.frame(0));
        ASSERT_TRUE(meta && meta->tag) << c.start;
        EXPECT_EQ(meta->tag->musicCrc, crc16Reflected(out.range(out.frames[1], out.audioEnd)))
            << c.start << " " << c.repair;

        FailingFileSystem appendOnly;
        appendOnly.appendOnly = true;
        ASSERT_TRUE(replaceFromRecord(f.cut.recordPath, appendLog, options, appendOnly).written);
        EXPECT_TRUE(f.output() == rewritten) << c.start << " " << c.repair;
        EXPECT_EQ(appendLog.lines, log.lines) << c.start;
    }
}

// An edit that keeps the frames and their reservoir (every global_gain two
// steps lower) leaves both seams clean and the header as it was.
TEST_F(WriteBack, LosslessEditHasCleanSeams) {
    CutFixture f("lame128.mp3", 200, 400);
    Walked edited(f.original);
    for (int64_t at : edited.frames) {
        const FrameHeader h = *parseFrameHeader(edited.range(at, at + 4));
        // global_gain: 8 bits, 21 bits into each granule/channel's 59 after a
        // 20-bit preamble (main_data_begin, private bits, scfsi) in joint stereo.
        for (int gc = 0; gc < 4; ++gc) {
            const int bit = 8 * (at + 4) + 20 + gc * 59 + 21;
            int gain = 0;
            for (int i = 0; i < 8; ++i)
                gain = (gain << 1) | ((edited.bytes[(bit + i) / 8] >> (7 - (bit + i) % 8)) & 1);
            gain = std::max(gain - 2, 0);
            for (int i = 0; i < 8; ++i) {
                char& byte = edited.bytes[(bit + i) / 8];
                const int mask = 0x80 >> ((bit + i) % 8);
                byte = static_cast<char>(((gain >> (7 - i)) & 1) ? (byte | mask) : (byte & ~mask));
            }
        }
        ASSERT_FALSE(h.hasCrc);
    }
    ASSERT_NE(edited.bytes, f.original);
    writeFile(f.cut.cutPath, edited.bytes);
    RecordingLog log;
    const ReplaceResult r = f.replace(log);
    ASSERT_TRUE(r.written);
    EXPECT_EQ(log.lines, kFullSteps);
    EXPECT_FALSE(r.headerUpdated);
    ASSERT_EQ(r.seams.size(), 2u);
    EXPECT_EQ(r.seams[0].framesAffected + r.seams[1].framesAffected, 0);
    EXPECT_EQ(f.output(), f.sourceBytes.substr(0, f.startPos - 1) + edited.bytes +
                              f.sourceBytes.substr(f.tailPos - 1));
}

// --repair-seams silences exactly the reported frames: the output differs
// from the unrepaired one only in their side information (and CRC) and in the
// header's music CRC, which covers them (checked with the header's tests); those
// frames read main_data_begin 0 and part2_3_length 0, and ffmpeg decodes it
// without an error.
TEST_F(WriteBack, RepairSilencesTheReportedFramesOnly) {
    for (const char* file : {"lame128.mp3", "lame128_crc.mp3"}) {
        CutFixture f(file, 200, 400);
        ASSERT_TRUE(f.reencode(std::string("lame --quiet -b 128 ") +
                               (std::string(file) == "lame128_crc.mp3" ? "-p " : "") + "IN OUT"));
        RecordingLog plainLog, repairLog;
        ASSERT_TRUE(f.replace(plainLog).written);
        const Bytes plain = f.output();
        const ReplaceResult r = f.replace(repairLog, {.repairSeams = true});
        ASSERT_TRUE(r.written);
        const Walked out(f.output());
        ASSERT_EQ(out.bytes.size(), plain.size());

        int silenced = 0;
        for (const SeamResult& s : r.seams) {
            EXPECT_EQ(s.framesSilenced, s.framesAffected) << file;
            silenced += s.framesSilenced;
        }
        EXPECT_GT(silenced, 0) << file;
        std::vector<int64_t> changedFrames;
        for (size_t k = 0; k < out.frames.size(); ++k) {
            const auto a = out.frame(k);
            const auto b = bytesOf(std::string_view(plain))
                               .subspan(static_cast<size_t>(out.frames[k]), a.size());
            if (k == 0 && findMetadataFrame(a)) continue;
            if (std::equal(a.begin(), a.end(), b.begin())) continue;
            changedFrames.push_back(out.frames[k]);
            const FrameHeader h = *parseFrameHeader(a);
            EXPECT_EQ(mainDataBegin(a, h), 0);
            for (int gr = 0; gr < 2; ++gr)
                for (int ch = 0; ch < 2; ++ch) EXPECT_EQ(part23Length(a, h, gr, ch), 0);
            if (h.hasCrc) {
                EXPECT_EQ(layer3FrameCrc(a, h), (a[4] << 8) | a[5]);
            }
            // Only the side information (and CRC) changed.
            const size_t sideEnd = static_cast<size_t>(sideInfoOffset(h) + h.sideInfoLength);
            EXPECT_TRUE(std::equal(a.begin() + sideEnd, a.end(), b.begin() + sideEnd)) << file;
            EXPECT_TRUE(std::equal(a.begin(), a.begin() + 4, b.begin())) << file;
        }
        EXPECT_EQ(static_cast<int>(changedFrames.size()), silenced) << file;
        // The reported seam 2 frames are the tail's first.
        EXPECT_EQ(changedFrames.back() - changedFrames.front() < 2000, true);
        EXPECT_EQ(repairLog.lines.size(), plainLog.lines.size() + r.seams.size() - 1) << file;

        const std::string errors = f.dir.file("errors.txt");
        ASSERT_TRUE(run("ffmpeg -nostdin -v error -i " + quoted(f.dir.file("src-rep.mp3")) +
                        " -f null - 2> " + quoted(errors)));
        EXPECT_EQ(readFile(errors), "") << file;
    }
}

// A range ends at its end frame's own last byte, also where that frame's
// padding differs from the last frame's (lame's 417- and 418-byte frames):
// unedited it goes back whole; re-encoded, the tail starts at a frame, so the
// output analyses to its end, ffmpeg decodes it without an error and the
// seam report sees the tail's frames.
TEST_F(WriteBack, TheRangeEndsAtTheEndFramesOwnLastByte) {
    CutFixture probe("lame128.mp3", 1, 2);
    analysis::SilentHost host;
    const analysis::AnalysisResult a = analysis::analyse(probe.source, host);
    ASSERT_TRUE(a.complete);
    int32_t end = 300;
    const auto length = [&](int32_t k) { return a.frameIndex[k] - a.frameIndex[k - 1]; };
    while (end < a.frameCount() - 1 && length(end) == a.lastFrameLen) ++end;
    ASSERT_NE(length(end), a.lastFrameLen);

    CutFixture f("lame128.mp3", 200, end);
    ASSERT_TRUE(f.cut.written);
    EXPECT_EQ(f.tailPos, a.frameIndex[end]);  // the next frame's first byte
    EXPECT_EQ(f.original, f.sourceBytes.substr(f.startPos - 1, f.tailPos - f.startPos));
    RecordingLog log;
    ASSERT_TRUE(f.replace(log).written);
    EXPECT_EQ(f.output(), f.sourceBytes);

    ASSERT_TRUE(f.reencode("lame --quiet -b 128 IN OUT"));
    const ReplaceResult r = f.replace(log);
    ASSERT_TRUE(r.written);
    const std::string out = f.dir.file("src-rep.mp3");
    const Walked walked = Walked::file(out);
    EXPECT_EQ(walked.audioEnd, static_cast<int64_t>(walked.bytes.size()));
    const analysis::AnalysisResult b = analysis::analyse(out, host);
    EXPECT_TRUE(b.complete);
    EXPECT_EQ(b.frameCount(), static_cast<int32_t>(walked.frames.size()));
    ASSERT_EQ(r.seams.size(), 2u);
    EXPECT_GT(r.seams[1].framesAffected, 0);
    const std::string errors = f.dir.file("errors.txt");
    ASSERT_TRUE(
        run("ffmpeg -nostdin -v error -i " + quoted(out) + " -f null - 2> " + quoted(errors)));
    EXPECT_EQ(readFile(errors), "");
}

// Layer II has no reservoir: no seams, nothing left out of twolame's output.
TEST_F(WriteBack, LayerTwoHasNoSeams) {
    CutFixture f("twolame192.mp2", 100, 300);
    ASSERT_TRUE(f.reencode("twolame --quiet -b 192 IN OUT"));
    RecordingLog log;
    const ReplaceResult r = f.replace(log);
    ASSERT_TRUE(r.written);
    EXPECT_EQ(log.lines, kFullSteps);
    EXPECT_TRUE(r.seams.empty());
    EXPECT_FALSE(r.headerUpdated);
    EXPECT_FALSE(r.encoderDelay);
    EXPECT_EQ(f.output(), f.sourceBytes.substr(0, f.startPos - 1) + readFile(f.cut.cutPath) +
                              f.sourceBytes.substr(f.tailPos - 1));
}

namespace {

// What a command prints on its standard output.
std::string outputOf(const std::string& command) {
    std::string text;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[256];
        while (size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
        ::pclose(p);
    }
    return text;
}

}  // namespace

// A cut that starts with the source's Info frame (frame 1, behind an ID3v2
// tag or not) starts with that frame recounted for the cut, so that players
// show the cut's length; written back unedited, by every road, it gives the
// source byte for byte; re-encoded, the output still analyses completely.
TEST_F(WriteBack, ACutFromTheInfoFrameCarriesItsOwnCounts) {
    const struct {
        const char* file;
        int32_t end;
    } cases[] = {{"lame128.mp3", 400}, {"ffmpeg128.mp3", 300}};
    for (const auto& c : cases) {
        CutFixture f(c.file, 1, c.end);
        ASSERT_TRUE(f.cut.written) << c.file;
        const Walked cut(f.original), src(f.sourceBytes);
        ASSERT_EQ(cut.audioStart, 0) << c.file;
        const auto meta = findMetadataFrame(cut.frame(0));
        const auto srcMeta = findMetadataFrame(src.frame(0));
        ASSERT_TRUE(meta && meta->tag && srcMeta && srcMeta->tag) << c.file;
        const int64_t audioFrames = static_cast<int64_t>(cut.frames.size()) - 1;
        EXPECT_EQ(audioFrames, c.end - 1) << c.file;
        EXPECT_EQ(int64_t{*meta->frames}, audioFrames) << c.file;
        EXPECT_EQ(int64_t{*meta->bytes}, static_cast<int64_t>(cut.bytes.size())) << c.file;
        EXPECT_EQ(meta->tag->musicLength, *meta->bytes) << c.file;
        EXPECT_EQ(meta->tag->musicCrc, crc16Reflected(cut.range(cut.frames[1], cut.audioEnd)))
            << c.file;
        EXPECT_TRUE(meta->tag->tagCrcValid) << c.file;
        EXPECT_EQ(meta->tag->encoderDelay, srcMeta->tag->encoderDelay) << c.file;
        EXPECT_EQ(meta->tag->encoderPadding, 0) << c.file;
        // The record's CRC still describes the source's bytes, Info frame included.
        EXPECT_NE(f.original, f.sourceBytes.substr(f.startPos - 1, f.tailPos - f.startPos));
        const double seconds = std::stod(
            "0" +
            outputOf(std::string("ffprobe -v error -show_entries format=duration -of csv=p=0 ") +
                     "'" + f.cut.cutPath + "'"));
        EXPECT_NEAR(seconds, audioFrames * 1152 / 44100.0, 0.001) << c.file;

        // Unedited: plain, with seams repaired, through a writer that only appends.
        for (const bool repair : {false, true}) {
            RecordingLog log;
            const ReplaceResult r = f.replace(log, {.repairSeams = repair});
            ASSERT_TRUE(r.written) << c.file;
            EXPECT_TRUE(f.output() == f.sourceBytes) << c.file << " repair " << repair;
            EXPECT_FALSE(r.headerUpdated) << c.file;
            EXPECT_EQ(r.leftOut.metadataFrame, 0) << c.file;
            for (const std::string& line : log.lines)
                EXPECT_EQ(line.rfind("置き換え処理 ", 0), 0u) << c.file << ": " << line;
        }
        FailingFileSystem appendOnly;
        appendOnly.appendOnly = true;
        RecordingLog appendLog;
        ASSERT_TRUE(replaceFromRecord(f.cut.recordPath, appendLog, {}, appendOnly).written);
        EXPECT_TRUE(f.output() == f.sourceBytes) << c.file << " append only";

        // An edited cut: its own frames counted into the source's Info frame.
        Bytes edited = f.original;
        edited.erase(static_cast<size_t>(cut.frames[5]),
                     static_cast<size_t>(cut.frames[6] - cut.frames[5]));
        writeFile(f.cut.cutPath, edited);
        RecordingLog editLog;
        ASSERT_TRUE(f.replace(editLog).written) << c.file;
        const Walked out(f.output());
        const auto outMeta = findMetadataFrame(out.frame(0));
        ASSERT_TRUE(outMeta) << c.file;
        const auto outFirst = out.frame(0), srcFirst = src.frame(0);
        ASSERT_EQ(outFirst.size(), srcFirst.size()) << c.file;
        EXPECT_TRUE(std::equal(srcFirst.begin(), srcFirst.begin() + srcMeta->markerOffset + 8,
                               outFirst.begin()))
            << c.file;
        EXPECT_EQ(int64_t{*outMeta->frames} - static_cast<int64_t>(out.frames.size()),
                  int64_t{*srcMeta->frames} - static_cast<int64_t>(src.frames.size()))
            << c.file;

        // Re-encoded by lame: the output analyses completely, ffmpeg decodes it cleanly.
        ASSERT_TRUE(f.reencode("lame --quiet -b 128 IN OUT")) << c.file;
        RecordingLog lameLog;
        const ReplaceResult r = f.replace(lameLog);
        ASSERT_TRUE(r.written) << c.file;
        analysis::SilentHost host;
        EXPECT_TRUE(analysis::analyse(r.outputPath, host).complete) << c.file;
        EXPECT_EQ(
            outputOf("ffmpeg -nostdin -v error -i '" + r.outputPath + "'" + " -f null - 2>&1"), "")
            << c.file;
    }
}
