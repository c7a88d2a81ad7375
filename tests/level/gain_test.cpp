// gain on real encoders' files: the change heard inside the range only, the
// file's size and its CRCs kept, exact reversal, mp3gain's audio frames, and
// the clamp rule.
#include <sys/stat.h>

#include <fstream>

#include "crc16.h"
#include "level_rules.h"
#include "level_test_support.h"
#include "walk_edit.h"
#include "write_edited.h"

namespace splicora::level::test_support {
namespace {

// The encoder tag's music CRC holds over the audio frames after the metadata frame.
void expectMusicCrcRight(const std::string& file) {
    const stream::Stream s = framesOf(file);
    if (!s.hasEncoderTag()) return;
    const std::string bytes = readFile(file);
    const auto all = std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const auto audio = all.subspan(s.offset(1), s.framesEnd() - s.offset(1));
    const auto tag =
        stream::findMetadataFrame(all.subspan(s.offset(0), static_cast<size_t>(s.size(0))));
    ASSERT_TRUE(tag && tag->tag);
    EXPECT_EQ(tag->tag->musicCrc, stream::crc16Reflected(audio)) << file;
    EXPECT_TRUE(tag->tag->tagCrcValid) << file;
}

class GainFiles : public LevelTest, public ::testing::WithParamInterface<const char*> {};

// -6 dB on frames 60..140: -6.02 dB inside, the same samples outside, the
// same size and CRCs; +6 dB on the output gives the source back byte for byte.
TEST_P(GainFiles, RangeChangesOnlyTheRangeAndComesBackExactly) {
    const std::string src = copyFixture(GetParam());
    const Outcome r = cli({"gain", src, "60", "140", "-6", "-o", path("out.mp3")});
    ASSERT_EQ(r.code, 0) << readFile(errFile());
    EXPECT_EQ(std::filesystem::file_size(path("out.mp3")), std::filesystem::file_size(src));
    EXPECT_EQ(decodeErrors(path("out.mp3")), "");
    expectMusicCrcRight(path("out.mp3"));

    const stream::Stream frames = framesOf(src);
    const auto before = decode(src), after = decode(path("out.mp3"));
    ASSERT_EQ(before.size(), after.size());
    std::vector<double> want(before.begin(), before.end());
    for (double& v : want) v *= 0.5;  // 4 steps: 2^-1
    EXPECT_GE(snrDb(after, want, heardRange(frames, 60, 140, 2)), 40.0);
    const SampleRange wide = heardRange(frames, 60, 140, -2);
    EXPECT_TRUE(sameSamples(before, after, 0, wide.begin));
    EXPECT_TRUE(sameSamples(before, after, wide.end, static_cast<int64_t>(before.size() / 2)));

    ASSERT_EQ(cli({"gain", path("out.mp3"), "60", "140", "+6", "-o", path("back.mp3")}).code, 0);
    EXPECT_EQ(readFile(path("back.mp3")), readFile(src));
}

INSTANTIATE_TEST_SUITE_P(Encoders, GainFiles,
                         ::testing::Values("lame.mp3", "lame_crc.mp3", "ffmpeg.mp3", "mpeg2.mp3",
                                           "lame_vbr.mp3"),
                         [](const auto& info) {
                             std::string n = info.param;
                             return n.substr(0, n.find('.'));
                         });

using Gain = LevelTest;

// The whole file at -6 dB: the audio frames mp3gain writes for -4 steps, and
// the default output name beside the source.
TEST_F(Gain, WholeFileMatchesMp3gainAudioFrames) {
    if (runShell("command -v mp3gain").out.empty()) GTEST_SKIP() << "mp3gain is not installed";
    const std::string src = copyFixture("lame.mp3");
    std::filesystem::copy_file(src, path("peer.mp3"));
    ASSERT_EQ(runShell("mp3gain -q -g -4 -s s " + quote(path("peer.mp3")) + " >/dev/null 2>&1")
                  .exitCode(),
              0);
    const Outcome r = cli({"gain", src, "0.0", "end", "-6", "--json"});
    ASSERT_EQ(r.code, 0) << readFile(errFile());
    EXPECT_NE(r.out.find("\"path\":" + std::string("\"") + path("lame-gain.mp3") + "\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"steps\":-4,\"db\":-6.02,"), std::string::npos) << r.out;
    const stream::Stream frames = framesOf(src);
    const auto audioStart = static_cast<size_t>(frames.offset(1));
    EXPECT_EQ(readFile(path("lame-gain.mp3")).substr(audioStart),
              readFile(path("peer.mp3")).substr(audioStart));
    expectMusicCrcRight(path("lame-gain.mp3"));
}

// A gain of the same steps everywhere is worked out while the stream is
// walked, any other change after the walk: on the same frames both write the
// same new file, whatever bytes sit around the frames.
TEST_F(Gain, WalkingAndAfterTheWalkWriteTheSameBytes) {
    struct Quiet : cutsplice::LogSink {
        void mesOut(const std::string&) override {}
    } quiet;
    const GranuleSteps minus6 = [](int64_t) { return std::optional<int>(gainSteps(-6)); };
    // The new file of -6 dB on frames first..last, either way.
    const auto edited = [&](const std::string& src, int64_t first, int64_t last, bool walking) {
        analysis::OpenError err;
        auto reader = analysis::realFileSystem().openReader(src, err);
        EditedOutput out =
            openEdited(*reader, src, path("out.mp3"), false, analysis::realFileSystem());
        EditSinks sinks;
        sinks.copy = out.writer.get();
        LevelEdit edit;
        if (walking) {
            const WalkedEdit w = editWhileWalking(
                *reader, [&](const stream::FrameClock&) { return FrameSpan{first - 1, last}; },
                gainSteps(-6), edit, sinks);
            EXPECT_EQ(w.plan, PlanResult::Ok);
        } else {
            EXPECT_EQ(planLevelEdit(*reader, framesOf(src), first, last, minus6, edit, sinks),
                      PlanResult::Ok);
        }
        EXPECT_TRUE(finishEdited(out, edit, sinks, quiet).written);
        return std::pair(readFile(path("out.mp3")), edit.frames);
    };
    for (const auto& [name, bytes] : awkwardFiles()) {
        const std::string src = path(name);
        std::ofstream(src, std::ios::binary) << bytes;
        const int64_t n = framesOf(src).frameCount();
        for (const auto& [first, last] : {std::pair<int64_t, int64_t>{30, 90}, {1, n}, {n, n}}) {
            SCOPED_TRACE(name + " frames " + std::to_string(first) + "-" + std::to_string(last));
            const auto after = edited(src, first, last, false);
            const auto walking = edited(src, first, last, true);
            EXPECT_EQ(walking.second, after.second);
            EXPECT_TRUE(walking.first == after.first);
            EXPECT_NE(walking.first, bytes);
        }
    }
}

// Times are what a player shows: -6 dB from 2.0 s to 4.0 s is heard there,
// and not two frames early as the header frame and the encoder delay would make it.
TEST_F(Gain, TimesMeanWhatAPlayerPlays) {
    const std::string src = copyFixture("lame.mp3");
    ASSERT_EQ(cli({"gain", src, "2.0", "4.0", "-6"}).code, 0) << readFile(errFile());
    const auto before = decode(src), after = decode(path("lame-gain.mp3"));
    ASSERT_EQ(before.size(), after.size());
    constexpr int64_t kRate = 44100, kFrame = 1152;
    std::vector<double> want(before.begin(), before.end());
    for (double& v : want) v *= 0.5;
    // The first changed frame starts at most a frame before 2.0 s and blends
    // with the frame before it for a granule and the synthesis filter's
    // length; nothing changes before it, nor a frame after the last one.
    EXPECT_GE(snrDb(after, want, {2 * kRate + kFrame, 4 * kRate}), 40.0);
    EXPECT_TRUE(sameSamples(before, after, 0, 2 * kRate - 2 * kFrame));
    EXPECT_TRUE(sameSamples(before, after, 4 * kRate + 2 * kFrame,
                            static_cast<int64_t>(before.size() / 2)));
}

// A change past global_gain's 255 is refused with the count and writes
// nothing; --allow-clamp writes it and reports the count.
TEST_F(Gain, ClampingIsRefusedUnlessAllowed) {
    const std::string src = copyFixture("lame.mp3");
    const auto before = names();
    const Outcome refused = cli({"gain", src, "10", "20", "200", "--json"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.out.find("\"path\":null"), std::string::npos) << refused.out;
    EXPECT_NE(refused.out.find("\"clamped_granules\":44"), std::string::npos) << refused.out;
    EXPECT_NE(refused.out.find("--allow-clamp"), std::string::npos) << refused.out;
    EXPECT_EQ(names(), before);

    const Outcome allowed = cli({"gain", src, "10", "20", "200", "--allow-clamp", "--json"});
    ASSERT_EQ(allowed.code, 0) << readFile(errFile());
    // 11 frames, 2 granules, 2 channels: every field held at 255.
    EXPECT_NE(allowed.out.find("\"frames\":11,\"clamped_granules\":44"), std::string::npos)
        << allowed.out;
    EXPECT_EQ(decodeErrors(path("lame-gain.mp3")), "");
}

// Refusals: one clear line, the exit code, nothing written, the source as it was.
TEST_F(Gain, RefusalsWriteNothing) {
    const std::string src = copyFixture("lame.mp3");
    const std::string l2 = copyFixture("layer2.mp2");
    std::filesystem::copy_file(src, path("taken.mp3"));
    const std::string sourceBytes = readFile(src);
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string says;
    };
    const Case cases[] = {
        {{"gain", l2, "1", "10", "-6"}, 1, "Layer I/II"},
        {{"gain", path("missing.mp3"), "1", "10", "-6"}, 1, "ファイルを開けません"},
        {{"gain", src, "20", "10", "-6"}, 1, "START and END must lie in"},
        {{"gain", src, "1", "99999", "-6"}, 1, "START and END must lie in"},
        {{"gain", src, "1", "10", "loud"}, 2, "DB is no number"},
        {{"gain", src, "1", "10"}, 2, "usage"},
        {{"gain", src, "1", "10", "-6", "-o", path("x.mp3"), "--in-place"}, 2, "exclude"},
        {{"gain", src, "1", "10", "-6", "-o", src}, 1, "元のファイルと同じ"},
        {{"gain", src, "1", "10", "-6", "-n", "-o", path("taken.mp3")}, 1, "already exists"},
        {{"fade", src, "1", "10"}, 2, "--in and --out"},
        {{"fade", src, "1", "10", "--in", "--out"}, 2, "--in and --out"},
        {{"normalize", src}, 2, "--loudness"},
        {{"normalize", src, "--peak", "x"}, 2, "no number"},
        {{"normalize", l2, "--peak", "-1"}, 1, "Layer I/II"},
    };
    const auto before = names();
    for (const Case& c : cases) {
        const Outcome r = cli(c.args);
        const std::string err = readFile(errFile());
        EXPECT_EQ(r.code, c.code) << c.args[0] << " " << c.args.back() << ": " << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(names(), before) << err;
    }
    EXPECT_EQ(readFile(src), sourceBytes);
}

}  // namespace
}  // namespace splicora::level::test_support
