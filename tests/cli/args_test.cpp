// The command line's argument reader and its reading of frames and times.
#include "args.h"

#include <gtest/gtest.h>

#include "frame_place.h"
#include "mpeg_builder.h"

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

// count frames of one header, each len bytes, written to a file; their
// 1-based positions are what an analysis of it finds.
struct FrameFile {
    splicora::testing::TempDir dir;
    std::string path;
    std::vector<int32_t> index;
    std::optional<splicora::stream::Stream> stream;
    FrameFile(uint8_t b2, uint8_t b3, size_t len, int count) {
        splicora::testing::Bytes bytes;
        for (int i = 0; i < count; ++i) {
            index.push_back(static_cast<int32_t>(bytes.size()) + 1);
            splicora::testing::append(bytes, splicora::testing::frame(0xFF, b2, b3, 0x64, len));
        }
        path = dir.write("f.mp3", bytes);
        stream = splicora::stream::readStream(path).stream;
    }
};

TEST(FramePlace, NumbersTimesAndEnd) {
    // 48 kHz, 1152 samples, no encoder tag: every frame lasts exactly 24 ms.
    const FrameFile f48(0xFB, 0x94, 384, 1000);
    ASSERT_TRUE(f48.stream);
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
        {"0:23.999", 1000},
        {"0:24", 1001},  // past the end
        {"1:00", 1001},
        {"0.0240000000000000001", 2},  // digits past the 18th dropped
    };
    for (const auto& c : cases) {
        const auto place = parseFramePlace(c.text);
        ASSERT_TRUE(place) << c.text;
        EXPECT_EQ(frameOf(*place, f48.index, &*f48.stream), c.frame) << c.text;
    }
    // MPEG-2.5 Layer III at 11025 Hz: 576 samples, about 52.2 ms per frame.
    const FrameFile f11(0xE3, 0x80, 417, 195);
    ASSERT_TRUE(f11.stream);
    EXPECT_EQ(frameOf(*parseFramePlace("1"), f11.index, &*f11.stream), 1);
    EXPECT_EQ(frameOf(*parseFramePlace("1.0"), f11.index, &*f11.stream), 20);
    // An END time past the end means the last frame; a START time does not.
    const auto range = frameRangeOf(*parseFramePlace("1:00:00.0"), *parseFramePlace("9:59.5"),
                                    f11.path, f11.index);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->start, 196);
    EXPECT_EQ(range->end, 195);
    EXPECT_EQ(parseFramePlace("1:0:0")->number, 3600);
    EXPECT_EQ(parseFramePlace("0:01:00.000")->number, 60);

    for (const char* bad : {"", "1x", "+5", "1:75", "1:60.0", "1::2", ":5", "5.", ".5", "1.2.3",
                            "1:2:3:4", "-1:00", "1e3", "END", " 5"})
        EXPECT_FALSE(parseFramePlace(bad)) << bad;
}

}  // namespace
