// The command line's argument reader and its reading of frames and times.
#include "args.h"

#include <gtest/gtest.h>

#include "frame_place.h"

using namespace splicora::cli;

namespace {

const std::vector<Option> kOptions = {{"json"}, {"no-clobber", 'n'}, {"out", 'o', true}};

TEST(ReadArguments, OptionsOperandsAndTheEndOfOptions) {
    Arguments a;
    ASSERT_EQ(readArguments({"-n", "x", "--out=o.wav", "--json", "-3", "--", "--json", "-n"}, "cmd",
                            kOptions, {"FILE..."}, a),
              0);
    EXPECT_TRUE(a.has("json"));
    EXPECT_TRUE(a.has("no-clobber"));
    EXPECT_EQ(a.value("out"), "o.wav");
    // a negative number and everything after -- are operands
    EXPECT_EQ(a.operands(), (std::vector<std::string>{"x", "-3", "--json", "-n"}));

    // bundled short options, a short option's value in the same word or the next
    ASSERT_EQ(readArguments({"-no", "a.wav", "f"}, "cmd", kOptions, {"FILE"}, a), 0);
    EXPECT_TRUE(a.has("no-clobber"));
    EXPECT_EQ(a.value("out"), "a.wav");
    ASSERT_EQ(readArguments({"-oa.wav", "--out", "b.wav", "f"}, "cmd", kOptions, {"FILE"}, a), 0);
    EXPECT_EQ(a.value("out"), "b.wav");  // the last one counts
    EXPECT_FALSE(a.has("json"));
}

TEST(ReadArguments, UsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {},                   // operand missing
        {""},                 // empty operand
        {"f", "g"},           // one too many
        {"--bogus", "f"},     // unknown long option
        {"-x", "f"},          // unknown short option
        {"--json=yes", "f"},  // a flag takes no value
        {"f", "--out"},       // a value is missing
        {"--jso", "f"},       // no abbreviations
    };
    for (const auto& args : cases) {
        Arguments a;
        EXPECT_EQ(readArguments(args, "cmd", kOptions, {"FILE"}, a), 2)
            << (args.empty() ? "(none)" : args[0]);
    }
    Arguments a;
    EXPECT_EQ(readArguments({"f", ""}, "cmd", kOptions, {"FILE..."}, a), 2);
}

TEST(FramePlace, NumbersTimesAndEnd) {
    // 48 kHz, 1152 samples: every frame lasts exactly 24 ms.
    const struct {
        const char* text;
        int64_t frame;
    } cases[] = {
        {"20", 20},  // a whole number stays a frame number
        {"-3", -3},  // and is refused later as out of range
        {"0", 0},
        {"99999999999", int64_t{1} << 31},  // saturated
        {"end", 1000},
        {"0.0", 1},
        {"0.023999999999999999", 1},  // just before the frame's end
        {"0.024", 2},                 // the next frame starts exactly here
        {"1:00", 2501},
        {"0:01:00.000", 2501},
        {"1:0:0", 150001},
        {"0.0240000000000000001", 2},  // digits past the 18th dropped
    };
    for (const auto& c : cases) {
        const auto place = parseFramePlace(c.text);
        ASSERT_TRUE(place) << c.text;
        EXPECT_EQ(frameOf(*place, 1000, 1152, 48000), c.frame) << c.text;
    }
    // MPEG-2.5 Layer III at 11025 Hz: 576 samples, about 52.2 ms per frame.
    EXPECT_EQ(frameOf(*parseFramePlace("1"), 195, 576, 11025), 1);
    EXPECT_EQ(frameOf(*parseFramePlace("1.0"), 195, 576, 11025), 20);

    for (const char* bad : {"", "1x", "+5", "1:75", "1:60.0", "1::2", ":5", "5.", ".5", "1.2.3",
                            "1:2:3:4", "-1:00", "1e3", "END", " 5"})
        EXPECT_FALSE(parseFramePlace(bad)) << bad;
}

}  // namespace
