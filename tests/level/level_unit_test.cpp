// The pure parts: the music CRC kept right from the differences alone, the
// undo record's bytes read back and its damage told apart, and the fade's shape.
#include <gtest/gtest.h>

#include <random>

#include "crc16.h"
#include "crc32.h"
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

// A record's bytes as a writer of runs would make them: the header over
// runs (a CRC that holds), the number fields little-endian.
std::string recordBytes(uint64_t fileSize, const std::string& runs, uint32_t version = 2) {
    std::string h("SPLUNDO\0", 8);
    const auto put = [&h](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) h += static_cast<char>(v >> (8 * i));
    };
    put(version, 4);
    put(fileSize, 8);
    put(runs.size(), 8);
    const auto span = [](const std::string& s) {
        return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    };
    put(cutsplice::crc32(span(runs), cutsplice::crc32(span(h))), 4);
    return h + runs;
}

TEST(UndoRecord, ReadsBackAndTellsDamageApart) {
    using B = std::vector<uint8_t>;
    UndoRecord record;
    record.fileSize = 4000;
    record.add(12, B{1, 2, 3}, B{4, 2, 6});  // two runs: the middle byte stays
    record.add(400, B{0xff}, B{0x00});
    record.addFront(Change::of(5, B{9, 9}, B{8, 9}));
    const std::string bytes = record.bytes();
    // Runs: gap, length, before, after; each gap from the end of the run before.
    EXPECT_EQ(bytes.substr(32), std::string("\x04\x01\x09\x08"
                                            "\x06\x01\x01\x04"
                                            "\x01\x01\x03\x06"
                                            "\x81\x03\x01\xff\x00",
                                            17));
    UndoRecord back;
    ASSERT_EQ(readUndoRecord(bytes, back), RecordRead::Complete);
    EXPECT_EQ(back.fileSize, 4000);
    EXPECT_EQ(back.bytes(), bytes);
    std::vector<int64_t> positions;
    UndoRecord::Cursor cursor(back);
    for (UndoRecord::Run run; cursor.next(run);) positions.push_back(run.pos);
    EXPECT_EQ(positions, (std::vector<int64_t>{5, 12, 14, 400}));

    // Cut short or changed: a crash while it was written.
    for (size_t cut : {size_t{0}, size_t{5}, size_t{31}, size_t{32}, bytes.size() - 1})
        EXPECT_EQ(readUndoRecord(bytes.substr(0, cut), back), RecordRead::Torn) << cut;
    std::string flipped = bytes;
    flipped[40] ^= 1;
    EXPECT_EQ(readUndoRecord(flipped, back), RecordRead::Torn);

    // Complete, but not as a record is written: no record of ours.
    const std::string run12 = "\x0b\x01\x01\x02";  // one byte at position 12
    for (const std::string& bad :
         {recordBytes(12, std::string("\x0b\x02\x01\x02\x03\x04", 6)),  // past the end
          recordBytes(4000, std::string("\x8b\x00\x01\x01\x02", 5)),     // a longer gap
          recordBytes(4000, std::string("\x0b\x00", 2)),                   // no bytes
          recordBytes(4000, run12 + std::string(1, '\0')),                  // a stray byte
          recordBytes(4000, run12, 1),                                       // another version
          std::string("splicora-undo 1\nsize 4000\n400 ff 00\nend 9d04\n"),     // another file
          recordBytes(4000, run12) + "x"})
        EXPECT_EQ(readUndoRecord(bad, back), RecordRead::Malformed) << bad;
    EXPECT_EQ(readUndoRecord(recordBytes(4000, run12), back), RecordRead::Complete);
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
