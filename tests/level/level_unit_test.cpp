// The pure parts: the music CRC kept right from the differences alone, the
// undo record's text read back and its damage told apart, and the fade's shape.
#include <gtest/gtest.h>

#include <random>

#include "crc16.h"
#include "crc_delta.h"
#include "level_rules.h"
#include "undo_record.h"

namespace splicora::level {
namespace {

TEST(CrcDelta, MatchesTheCrcOfTheChangedStretch) {
    std::mt19937 rng(5);
    std::vector<uint8_t> data(100000);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    // The stretch covers 1-based positions 18 .. size - 41; the first
    // change reaches over its start, the last lies past its end.
    const auto stretch = [](const std::vector<uint8_t>& v) {
        return std::span(v).subspan(17, v.size() - 41 - 17);
    };
    CrcDelta delta(18, static_cast<int64_t>(data.size()) - 40);
    std::vector<uint8_t> changed = data;
    for (const int64_t pos : {10, 500, 510, 7000, 99990}) {
        const auto at = static_cast<size_t>(pos - 1);
        std::vector<uint8_t> before(data.begin() + at, data.begin() + at + 10), after = before;
        for (auto& b : after) b = static_cast<uint8_t>(rng());
        std::copy(after.begin(), after.end(), changed.begin() + at);
        delta.change(pos, before, after);
    }
    EXPECT_EQ(delta.apply(stream::crc16Reflected(stretch(data))),
              stream::crc16Reflected(stretch(changed)));
}

TEST(UndoRecord, ReadsBackAndTellsDamageApart) {
    using B = std::vector<uint8_t>;
    const auto change = [](int64_t pos, B before, B after) {
        return Change::of(pos, before, after);
    };
    const UndoRecord record{4000, {change(12, {1, 2, 3}, {4, 5, 6}), change(400, {0xff}, {0x00})}};
    const std::string text = undoRecordText(record);
    UndoRecord back;
    ASSERT_EQ(readUndoRecord(text, back), RecordRead::Complete);
    EXPECT_EQ(back.fileSize, 4000);
    ASSERT_EQ(back.changes.size(), 2u);
    EXPECT_EQ(back.changes[1].pos, 400);
    EXPECT_TRUE(std::ranges::equal(back.changes[0].after(), B{4, 5, 6}));

    for (size_t cut : {size_t{0}, size_t{5}, text.size() - 3, text.size() - 1})
        EXPECT_EQ(readUndoRecord(text.substr(0, cut), back), RecordRead::Torn) << cut;
    std::string flipped = text;
    flipped[20] ^= 1;
    EXPECT_EQ(readUndoRecord(flipped, back), RecordRead::Torn);

    // Complete records whose stretches leave the file or overlap are no records of ours.
    for (const UndoRecord& bad :
         {UndoRecord{13, {change(12, {1, 2, 3}, {4, 5, 6})}},
          UndoRecord{4000, {change(0, {1}, {2})}},
          UndoRecord{4000, {change(12, {1, 2}, {3, 4}), change(13, {1}, {2})}}})
        EXPECT_EQ(readUndoRecord(undoRecordText(bad), back), RecordRead::Malformed);
}

TEST(LevelRules, StepsAndFadeShape) {
    EXPECT_EQ(gainSteps(-6), -4);
    EXPECT_EQ(gainSteps(6), 4);
    EXPECT_EQ(gainSteps(0.7), 0);
    EXPECT_EQ(gainSteps(1e9), 255);
    // Out: near 0 dB at the start, silence (nothing) at the last granule,
    // never rising; in is its mirror.
    const int64_t n = 200;
    std::optional<int> last = 0;
    for (int64_t j = 0; j < n; ++j) {
        const auto s = fadeSteps(j, n, FadeDirection::Out);
        EXPECT_EQ(s, fadeSteps(n - 1 - j, n, FadeDirection::In)) << j;
        if (s && last) {
            EXPECT_LE(*s, *last) << j;
        }
        last = s;
    }
    EXPECT_EQ(fadeSteps(0, n, FadeDirection::Out), 0);
    EXPECT_EQ(fadeSteps(n - 1, n, FadeDirection::Out), std::nullopt);
    EXPECT_LE(*fadeSteps(n - 2, n, FadeDirection::Out), -40);
    // A peak limit holds loudness back; silence is left as it is.
    EXPECT_EQ(loudnessSteps(-30, -3, -14, -1), 1);
    EXPECT_EQ(peakSteps(-7.1, -1), 4);
    EXPECT_EQ(loudnessSteps(-INFINITY, -INFINITY, -14, -1), 0);
}

}  // namespace
}  // namespace splicora::level
