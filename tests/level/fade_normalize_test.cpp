// fade and normalize on a lame file: the fade's shape and its untouched
// surroundings, and normalize reaching its target in whole steps.
#include "level_test_support.h"
#include "loudness.h"

namespace splicora::level::test_support {
namespace {

// Levels of 50 ms windows of got against src across r.
std::vector<double> windowLevels(const std::vector<int16_t>& got, const std::vector<int16_t>& src,
                                 SampleRange r) {
    constexpr int64_t kWindow = 2205;
    std::vector<double> out;
    for (int64_t at = r.begin; at + kWindow <= r.end; at += kWindow)
        out.push_back(relativeDb(got, src, at, at + kWindow));
    return out;
}

using Fade = LevelTest;

// Out: from at least -3 dB down to at most -30 dB, never rising; in: the
// mirror. Everything before and after the range sounds as it did.
TEST_F(Fade, FallsOrRisesAcrossTheRangeOnly) {
    const std::string src = copyFixture("lame.mp3");
    const stream::Stream frames = framesOf(src);
    const auto source = decode(src);
    for (const std::string direction : {"--out", "--in"}) {
        SCOPED_TRACE(direction);
        const std::string out = path("fade" + direction + ".mp3");
        ASSERT_EQ(cli({"fade", src, "60", "140", direction, "-o", out}).code, 0)
            << readFile(errFile());
        const auto faded = decode(out);
        ASSERT_EQ(faded.size(), source.size());
        std::vector<double> levels = windowLevels(faded, source, heardRange(frames, 60, 140, 1));
        if (direction == "--in") std::reverse(levels.begin(), levels.end());
        ASSERT_GT(levels.size(), 10u);
        EXPECT_GE(levels.front(), -3.0);
        EXPECT_LE(levels.back(), -30.0);
        for (size_t i = 1; i < levels.size(); ++i)
            EXPECT_LE(levels[i], levels[i - 1] + 0.5) << "window " << i;
        const SampleRange wide = heardRange(frames, 60, 140, -2);
        EXPECT_TRUE(sameSamples(source, faded, 0, wide.begin));
        EXPECT_TRUE(sameSamples(source, faded, wide.end, static_cast<int64_t>(source.size() / 2)));
    }
}

using Normalize = LevelTest;

// The measured values and the steps in the JSON; the output measures at the
// target within half a step (loudness) or at most at it (peak).
TEST_F(Normalize, ReachesTheTargetInWholeSteps) {
    const std::string src = copyFixture("lame.mp3");
    const Outcome byLoudness =
        cli({"normalize", src, "--loudness", "-19", "-o", path("l.mp3"), "--json"});
    ASSERT_EQ(byLoudness.code, 0) << readFile(errFile());
    EXPECT_NE(byLoudness.out.find("\"loudness\":-"), std::string::npos) << byLoudness.out;
    EXPECT_NE(byLoudness.out.find("\"true_peak\":-"), std::string::npos) << byLoudness.out;
    EXPECT_NE(byLoudness.out.find("\"clamped_granules\":0"), std::string::npos) << byLoudness.out;
    const auto loud = loudness::measure(path("l.mp3"), nullptr);
    ASSERT_TRUE(loud);
    EXPECT_NEAR(loud->integrated, -19.0, 0.76);

    const Outcome byPeak = cli({"normalize", src, "--peak", "-1", "-o", path("p.mp3")});
    ASSERT_EQ(byPeak.code, 0) << readFile(errFile());
    EXPECT_NE(byPeak.out.find("トゥルーピーク"), std::string::npos) << byPeak.out;
    const auto peak = loudness::measure(path("p.mp3"), nullptr);
    ASSERT_TRUE(peak);
    EXPECT_LE(peak->truePeak, -1.0 + 0.01);
    EXPECT_GT(peak->truePeak, -1.0 - 1.51);
}

}  // namespace
}  // namespace splicora::level::test_support
