// The parts of split on their own: the piece plan over a made-up frame grid,
// the ID3v2 reader and writer, the cue sheet reader, the runs' CRCs.
#include <gtest/gtest.h>

#include <filesystem>

#include "block_crcs.h"
#include "crc16.h"
#include "cue_sheet.h"
#include "mpeg_builder.h"
#include "piece_plan.h"
#include "piece_tags.h"
#include "silence.h"

// libcue does not free what its parser built for a cue sheet with a syntax
// error: its leak, not ours (the same as fuzz/lsan_libcue.supp, built in, so
// it holds however the test is started).
extern "C" const char* __lsan_default_suppressions() { return "leak:libcue.so\n"; }

namespace {

using namespace splicora;

// An MPEG-1 grid of 100 frames with a LAME-tagged start (delay 576).
split::Grid grid100() {
    split::Grid g;
    g.frames = 100;
    g.samplesPerFrame = 1152;
    g.gaplessStart = 576 + split::kDecoderDelay;
    g.gaplessEnd = 100 * 1152 - 1000 + split::kDecoderDelay;
    return g;
}

// Every frame borrows reach bytes from the frames before it, each of which
// holds 400 bytes of main data.
split::FactsOf borrowing(int reach) {
    return [reach](int64_t) { return split::ReservoirFacts{reach, 400}; };
}

TEST(PiecePlan, DelayAndPaddingMakeThePieceExact) {
    const split::Grid g = grid100();
    const std::vector<int64_t> cuts{50000};
    const auto plan =
        std::get<std::vector<split::PiecePlan>>(split::planPieces(g, cuts, borrowing(0)));
    ASSERT_EQ(plan.size(), 2u);
    // Piece 1 starts where the source does, ends at untrimmed sample 51105.
    EXPECT_EQ(plan[0].firstFrame, 0);
    EXPECT_EQ(plan[0].historyFrames, 0);
    EXPECT_EQ(plan[0].encoderDelay, 576);
    EXPECT_EQ(plan[0].endFrame, 51105 / 1152 + 1);
    EXPECT_EQ(plan[0].encoderPadding, plan[0].endFrame * 1152 - 51105 + 529);
    // Piece 2: one frame of overlap in front when nothing is borrowed.
    EXPECT_EQ(plan[1].firstFrame, 51105 / 1152);
    EXPECT_EQ(plan[1].historyFrames, 1);
    EXPECT_EQ(plan[1].encoderDelay, 51105 - (plan[1].firstFrame - 1) * 1152 - 529);
    EXPECT_EQ(plan[1].encoderPadding, 1000);  // the source's own
    EXPECT_EQ(plan[1].firstSample + plan[1].samples, g.length());
}

TEST(PiecePlan, HistoryFollowsTheReservoirUpToWhatTheDelayFieldSkips) {
    const split::Grid g = grid100();
    const std::vector<int64_t> cuts{50000};
    // 500 bytes back: two frames of 400 bytes before the overlap frame's.
    auto two = std::get<std::vector<split::PiecePlan>>(split::planPieces(g, cuts, borrowing(500)));
    EXPECT_EQ(two[1].historyFrames, 3);
    EXPECT_FALSE(two[1].historyShort);
    // 511 bytes back from every frame but the reservoir reaching 5 frames:
    // capped so that the delay stays within 12 bits.
    auto far = std::get<std::vector<split::PiecePlan>>(split::planPieces(g, cuts, [](int64_t) {
        return split::ReservoirFacts{511, 100};
    }));
    EXPECT_TRUE(far[1].historyShort);
    EXPECT_LE(far[1].encoderDelay, split::kMaxTagField);
    EXPECT_GT(far[1].encoderDelay + 1152, split::kMaxTagField);
}

TEST(PiecePlan, Errors) {
    const split::Grid g = grid100();
    using K = split::PlanError::Kind;
    const struct {
        std::vector<int64_t> cuts;
        K kind;
        size_t index;
    } cases[] = {{{g.length()}, K::PastEnd, 0},
                 {{10, 5}, K::OutOfOrder, 1},
                 {{10, 10}, K::OutOfOrder, 1},
                 {{0}, K::EmptyPiece, 0}};
    for (const auto& c : cases) {
        const auto r = split::planPieces(g, c.cuts, borrowing(0));
        ASSERT_TRUE(std::holds_alternative<split::PlanError>(r));
        EXPECT_EQ(std::get<split::PlanError>(r).kind, c.kind);
        EXPECT_EQ(std::get<split::PlanError>(r).index, c.index);
    }
    // Without an encoder tag the first piece cannot start before the decoder's delay.
    split::Grid untagged = g;
    untagged.gaplessStart = 0;
    untagged.gaplessEnd = 100 * 1152;
    const auto plan = std::get<std::vector<split::PiecePlan>>(
        split::planPieces(untagged, std::vector<int64_t>{50000}, borrowing(0)));
    EXPECT_EQ(plan[0].startLost, split::kDecoderDelay);
    EXPECT_EQ(plan[0].encoderDelay, 0);
}

TEST(PieceTags, Id3v2RoundTripAndTextEncodings) {
    // A v2.3 tag with unsynchronisation: 0xFF 0x00 in the tag stands for 0xFF.
    const std::vector<uint8_t> v23{'I', 'D', '3', 3,   0, 0x80, 0, 0, 0, 26,  'T',  'I',
                                   'T', '2', 0,   0,   0, 3,    0, 0, 0, 'a', 0xFF, 0x00,
                                   'T', 'R', 'C', 'K', 0, 0,    0, 2, 0, 0,   0,    '1'};
    auto tag = split::readId3v2(v23);
    ASSERT_TRUE(tag);
    ASSERT_EQ(tag->frames.size(), 2u);
    EXPECT_EQ(tag->frames[0].data, (std::vector<uint8_t>{0, 'a', 0xFF}));
    // A frame that runs past the tag's end: no tag.
    std::vector<uint8_t> cut = v23;
    cut[9] = 25;
    EXPECT_FALSE(split::readId3v2(cut));

    split::PieceText text{3, 12, std::string("\xE6\x97\xA5 x"), std::string("P\xC3\xA9")};
    const auto written = split::pieceId3v2(tag, text);
    const auto back = split::readId3v2(written);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->frames.size(), 3u);
    EXPECT_EQ(back->frames[1].id, "TRCK");
    EXPECT_EQ(std::string(back->frames[1].data.begin(), back->frames[1].data.end()),
              std::string("\0"
                          "3/12",
                          5));
    // v2.3: UTF-16 for a title ISO-8859-1 cannot hold, ISO-8859-1 where it can.
    EXPECT_EQ(back->frames[0].data,
              (std::vector<uint8_t>{1, 0xFF, 0xFE, 0xE5, 0x65, ' ', 0, 'x', 0}));
    EXPECT_EQ(back->frames[2].data, (std::vector<uint8_t>{0, 'P', 0xE9}));
    // No source tag: a v2.4 tag, text in UTF-8.
    const auto fresh = split::readId3v2(split::pieceId3v2(std::nullopt, text));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->major, 4);
    EXPECT_EQ(fresh->frames[1].data, (std::vector<uint8_t>{3, 0xE6, 0x97, 0xA5, ' ', 'x'}));
    // v2.2 tags are not read.
    EXPECT_FALSE(split::readId3v2(std::vector<uint8_t>{'I', 'D', '3', 2, 0, 0, 0, 0, 0, 0}));
}

TEST(Silences, RunsLongerThanTheMinimumBetweenSound) {
    const std::vector<uint8_t> levels{0, 9, 0, 0, 0, 9, 0, 0, 9, 0, 0, 0, 0};
    const auto quiet = [](uint8_t v) { return v < 5; };
    const auto found = split::findSilences(levels, quiet, 2);
    // The leading frame and the trailing run touch the file's ends; 6-7 is too short.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].firstFrame, 2);
    EXPECT_EQ(found[0].endFrame, 5);
}

TEST(CueSheet, TracksTitlesPerformersAndRefusals) {
    const auto r = cuesheet::parseCueSheet(
        "\xEF\xBB\xBFPERFORMER \"Disc\"\nTITLE \"Album\"\nFILE \"a.mp3\" MP3\n"
        "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
        "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    PERFORMER \"Guest\"\n"
        "    INDEX 00 00:02:00\n    INDEX 01 01:03:10\n");
    ASSERT_TRUE(r.sheet) << r.error;
    ASSERT_EQ(r.sheet->tracks.size(), 2u);
    EXPECT_EQ(r.sheet->title, "Album");
    EXPECT_EQ(r.sheet->tracks[1].file, "a.mp3");
    EXPECT_EQ(r.sheet->tracks[1].start, (63 * 75) + 10);  // INDEX 01, not INDEX 00
    EXPECT_EQ(r.sheet->tracks[0].performer, "Disc");
    EXPECT_EQ(r.sheet->tracks[1].performer, "Guest");

    for (const char* bad :
         {"", "hello\n", "FILE \"a.mp3\" MP3\n  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n"}) {
        const auto b = cuesheet::parseCueSheet(bad);
        EXPECT_FALSE(b.sheet) << bad;
        EXPECT_FALSE(b.error.empty());
    }
}

TEST(BlockCrcs, EveryRunGivesTheCrcOfItsBytes) {
    constexpr int64_t B = split::BlockCrcs::kBlock;
    splicora::testing::TempDir dir;
    splicora::testing::Bytes data(size_t(150 * B + 77));
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t((i * 131) ^ (i >> 9));
    const std::string path = dir.write("src.mp3", data);
    analysis::OpenError err;
    auto reader = analysis::realFileSystem().openReader(path, err);
    ASSERT_TRUE(reader) << err.message;
    // Runs inside one block, across block edges, of whole blocks, up to the
    // file's last (part) block, and none at all; positions count from 1.
    const struct {
        int64_t pos, count;
    } runs[] = {{1, 10},  {B - 3, 9},         {B + 1, 2 * B}, {7, 140 * B + 5},
                {1, int64_t(data.size())},   {100 * B + 1, 50 * B + 77}, {30 * B, 0}};
    const auto check = [&](const split::BlockCrcs& crcs) {
        for (const auto& run : runs) {
            std::string why;
            const auto crc = crcs.crcOf(*reader, run.pos, run.count, why);
            ASSERT_TRUE(crc) << why;
            EXPECT_EQ(*crc, stream::crc16Reflected(std::span(data).subspan(
                                size_t(run.pos - 1), size_t(run.count))))
                << run.pos << " " << run.count;
        }
    };
    // Blocks given by a walk from byte 77 on in chunks of odd sizes (the runs
    // reaching before it are read), and no blocks given: every run read.
    split::BlockCrcs fed(int64_t(data.size()));
    for (size_t at = 77, n = 1; at < data.size(); at += n, n = n * 3 + 1000)
        fed.take(int64_t(at), std::span(data).subspan(at, std::min(n, data.size() - at)));
    check(fed);
    check(split::BlockCrcs(int64_t(data.size())));

    // A file cut short after it was opened: no CRC, and the reason.
    std::filesystem::resize_file(path, 10 * B);
    const split::BlockCrcs crcs(int64_t(data.size()));
    std::string why;
    EXPECT_FALSE(crcs.crcOf(*reader, 1, 140 * B, why));
    EXPECT_FALSE(why.empty());
}

}  // namespace
