// The frame header rules, checked against worked headers.
#include <gtest/gtest.h>

#include "header.h"

namespace splicora::analysis {
namespace {

// One worked header: its four bytes plus the names, table column, bitrate cell, rate and lengths
// that decodeHeader and its helpers must give.
struct HeaderCase {
    HeaderBytes bytes;
    const char* layer;
    const char* version;
    int column;
    const char* cell;
    int rate;            // 0: reserved
    int bytesPerFrame;   // 0: not applicable
    int frameLength;
    const char* channel;
    // Prints the header bytes in hex to name the case.
    friend void PrintTo(const HeaderCase& c, std::ostream* os) {
        *os << std::hex << int(c.bytes[0]) << " " << int(c.bytes[1]) << " " << int(c.bytes[2]) << " " << int(c.bytes[3]);
    }
};

class HeaderTable : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTable, DecodesFieldsAndDerivedValues) {
    const HeaderCase& c = GetParam();
    const HeaderFields f = decodeHeader(c.bytes);
    EXPECT_EQ(layerName(f.layerCode), c.layer);
    EXPECT_EQ(versionName(f.versionCode), c.version);
    EXPECT_EQ(channelModeName(f.channelModeIndex), c.channel);
    const int column = tableColumn(f.versionCode, f.layerCode);
    EXPECT_EQ(column, c.column);
    const BitrateCell cell = bitrateCell(column, f.bitrateIndex);
    EXPECT_EQ(cell.text(), c.cell);
    const auto rate = samplingRate(f.samplingIndex, f.versionCode);
    EXPECT_EQ(rate.value_or(0), c.rate);
    // Length checks run only for cases with a rate and a numeric bitrate.
    if (c.bytesPerFrame) {
        const int16_t bpf = bytesPerFrame(cell.kbps, *rate);
        EXPECT_EQ(bpf, c.bytesPerFrame);
        // The cases fit bpf = floor(144 × k × 1000 / r) + 1 and frameLength = bpf − 1 + padding.
        // For example, 144 × 128000 / 44100 = 417.96 gives 418, then 417 without and 418 with
        // padding.
        EXPECT_EQ(frameLength(bpf, f.padding), c.frameLength);
    }
}

// Columns by version and layer: 0 for MPEG-1 Layer I, 1 for Layer II, 2 for Layer III, 3 for
// MPEG-2 Layer I, and 4 for MPEG-2 or 2.5 Layers II and III. A reserved layer or version gives 0.
INSTANTIATE_TEST_SUITE_P(
    WorkedHeaders, HeaderTable,
    ::testing::Values(
        HeaderCase{{0xFF, 0xFB, 0x90, 0x64}, "Layer III", "Version 1", 2, "128", 44100, 418, 417, "Joint stereo"},
        HeaderCase{{0xFF, 0xFB, 0x92, 0x64}, "Layer III", "Version 1", 2, "128", 44100, 418, 418, "Joint stereo"},
        HeaderCase{{0xFF, 0xF3, 0x64, 0xC4}, "Layer III", "Version 2", 4, "48", 24000, 289, 288, "Mono"},
        HeaderCase{{0xFF, 0xE3, 0x20, 0x00}, "Layer III", "Version 2.5", 4, "16", 11025, 0, 0, "Stereo"},
        HeaderCase{{0xFF, 0xFF, 0xC0, 0x00}, "Layer I", "Version 1", 0, "384", 44100, 1254, 1253, "Stereo"},
        HeaderCase{{0xFF, 0xF9, 0x10, 0x80}, "Reserved", "Version 1", 0, "32", 44100, 0, 0, "Dual channel"},
        HeaderCase{{0xFF, 0xEB, 0x10, 0x40}, "Layer III", "Reserved", 0, "32", 44100, 0, 0, "Joint stereo"},
        HeaderCase{{0xFF, 0xFD, 0xA4, 0x00}, "Layer II", "Version 1", 1, "192", 48000, 577, 576, "Stereo"},
        HeaderCase{{0xFF, 0xF5, 0x88, 0x00}, "Layer II", "Version 2", 4, "64", 16000, 577, 576, "Stereo"},
        HeaderCase{{0xFF, 0xF7, 0x60, 0x00}, "Layer I", "Version 2", 3, "96", 22050, 0, 0, "Stereo"},
        HeaderCase{{0xFF, 0xFB, 0x0C, 0x00}, "Layer III", "Version 1", 2, "free", 0, 0, 0, "Stereo"}));

TEST(HeaderRules, FreeAndBadInEveryColumn) {
    for (int column = 0; column < 5; ++column) {
        // Index 0 reads free and index 15 reads bad in all five columns.
        EXPECT_EQ(bitrateCell(column, 0).text(), "free");
        EXPECT_EQ(bitrateCell(column, 15).text(), "bad");
        EXPECT_FALSE(bitrateCell(column, 15).isNumber());
    }
}

TEST(HeaderRules, FrameStartTests) {
    struct {
        uint8_t b1, b2;
        bool start, strict;
    } cases[] = {{0xFF, 0xE2, true, false}, {0xFF, 0xF2, true, true}, {0xFF, 0xDF, false, false},
                 {0xFE, 0xFB, false, false}, {0xFF, 0xE3, true, false}, {0xFF, 0xFB, true, true}};
    // A frame start needs 0xFF and the top three bits of byte 2. The strict test also needs 0x10,
    // which rules out 0xE2 and 0xE3.
    for (const auto& c : cases) {
        const HeaderBytes h{c.b1, c.b2, 0x90, 0x64};
        EXPECT_EQ(isFrameStart(h), c.start) << std::hex << int(c.b1) << " " << int(c.b2);
        EXPECT_EQ(isStrictFrameStart(h), c.strict) << std::hex << int(c.b1) << " " << int(c.b2);
    }
}

TEST(HeaderRules, WholeSecondsAndMinuteSecondText) {
    // 1000000 bytes at 128 kb/s are 62.5 s, truncated to 62, while 4000000 bytes give exactly 250.
    EXPECT_EQ(wholeSeconds(1000000, 128), 62);
    EXPECT_EQ(wholeSeconds(4000000, 128), 250);
    EXPECT_EQ(minuteSecondText(250), "4分10秒");
    EXPECT_EQ(minuteSecondText(0), "0分0秒");
    // Minutes are not folded into hours, so 3600 s reads as 60 minutes.
    EXPECT_EQ(minuteSecondText(3600), "60分0秒");
}

TEST(HeaderRules, SamplingRatesByVersion) {
    // Code 16 rates are half and code 0 rates a quarter of 44100, 48000 and 32000. Index 3 yields
    // no value.
    EXPECT_EQ(samplingRate(0, 16).value(), 22050);
    EXPECT_EQ(samplingRate(1, 16).value(), 24000);
    EXPECT_EQ(samplingRate(2, 16).value(), 16000);
    EXPECT_EQ(samplingRate(0, 0).value(), 11025);
    EXPECT_EQ(samplingRate(1, 0).value(), 12000);
    EXPECT_EQ(samplingRate(2, 0).value(), 8000);
    EXPECT_EQ(samplingRate(2, 8).value(), 32000);
    EXPECT_FALSE(samplingRate(3, 24).has_value());
}

TEST(HeaderRules, ScanStepFollowsTheLayerAndVersion) {
    // MPEG-1 Layer III keeps the 144 rule.
    HeaderFields v1l3 = decodeHeader({0xFF, 0xFB, 0x90, 0x64});
    // 417 is 144 × 128000 / 44100 = 417.96 truncated, and padding makes it 418.
    EXPECT_EQ(scanFrameStep(v1l3, 128, 44100, 418, false), 417);
    EXPECT_EQ(scanFrameStep(v1l3, 128, 44100, 418, true), 418);
    // Layer I: 4-byte slots of 12 * k * 1000 / r, padding adds a slot.
    HeaderFields v1l1 = decodeHeader({0xFF, 0xFF, 0xC0, 0x00});
    // 12 × 384000 / 44100 = 104.49, cut to 104 slots of 4 bytes = 416. Padding adds a 4-byte slot,
    // giving 420.
    EXPECT_EQ(scanFrameStep(v1l1, 384, 44100, 1254, false), 416);
    EXPECT_EQ(scanFrameStep(v1l1, 384, 44100, 1254, true), 420);
    // MPEG-2 and MPEG-2.5 Layer III: 72 * k * 1000 / r.
    HeaderFields v2l3 = decodeHeader({0xFF, 0xF3, 0x64, 0xC4});
    // 72 × 48000 / 24000 = 144 exactly, and padding adds one byte.
    EXPECT_EQ(scanFrameStep(v2l3, 48, 24000, 289, false), 144);
    EXPECT_EQ(scanFrameStep(v2l3, 48, 24000, 289, true), 145);
    HeaderFields v25l3 = decodeHeader({0xFF, 0xE3, 0x20, 0x00});
    // 72 × 16000 / 11025 = 104.49, cut to 104.
    EXPECT_EQ(scanFrameStep(v25l3, 16, 11025, 209, false), 104);
    // MPEG-2 Layer II keeps the 144 rule.
    HeaderFields v2l2 = decodeHeader({0xFF, 0xF5, 0x88, 0x00});
    // 144 × 64000 / 16000 = 576, one less than the 577 bytes per frame.
    EXPECT_EQ(scanFrameStep(v2l2, 64, 16000, 577, false), 576);
}

}  // namespace
}  // namespace splicora::analysis
