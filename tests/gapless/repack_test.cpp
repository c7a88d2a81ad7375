// The main-data repacker on hand-built frames: sizes kept, the tail's
// borrowed bytes placed last, main_data_begin within reach, and the two
// fallbacks when the borrowed bytes do not fit.
#include "repack.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

using namespace splicora::gapless;

namespace {

// MPEG-1 Layer III, 128 kb/s, 44.1 kHz, joint stereo, no CRC: 417 bytes
// (418 padded), 4 header and 32 side-information bytes.
constexpr uint8_t kHeader[4] = {0xFF, 0xFB, 0x90, 0x44};
constexpr int kFixed = 36;

RepackFrame frame(size_t mainData, uint8_t fill, bool padding) {
    RepackFrame f;
    f.headerAndSideInfo.assign(kFixed, 0);
    std::copy(kHeader, kHeader + 4, f.headerAndSideInfo.begin());
    f.header = *parseHeader(kHeader);
    f.mainData.assign(mainData, fill);
    f.bitrateIndex = f.header.bitrateIndex;
    f.padding = padding;
    return f;
}

int mainDataBegin(const std::vector<uint8_t>& frames, size_t at) {
    return frames[at + 4] << 1 | frames[at + 5] >> 7;
}

// Checks that each frame's main data lies where its main_data_begin points
// in the stream of payloads; frame sizes as given.
void expectDataInPlace(const RepackRequest& req, const RepackResult& r,
                       const std::vector<size_t>& sizes) {
    std::vector<uint8_t> stream;
    std::vector<size_t> payload;
    size_t at = 0;
    for (const size_t size : sizes) {
        payload.push_back(stream.size());
        stream.insert(stream.end(), r.frames.begin() + long(at + kFixed),
                      r.frames.begin() + long(at + size));
        at += size;
    }
    ASSERT_EQ(at, r.frames.size());
    stream.insert(stream.begin(), r.headBytes.begin(), r.headBytes.end());
    at = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const int back = mainDataBegin(r.frames, at);
        EXPECT_LE(back, 511);
        const size_t start = payload[i] + r.headBytes.size() - size_t(back);
        const auto& data = req.frames[i].mainData;
        EXPECT_TRUE(std::equal(data.begin(), data.end(), stream.begin() + long(start)))
            << "frame " << i;
        at += sizes[i];
    }
}

TEST(Repack, KeepsSizesAndPutsTheBorrowedBytesLast) {
    RepackRequest req;
    // The second frame holds more than its 382 payload bytes: it must start early.
    req.frames = {frame(300, 1, false), frame(395, 2, true), frame(350, 3, false)};
    req.tailBorrow.assign(40, 9);
    const RepackResult r = repack(req);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.headBytes.empty());
    EXPECT_EQ(r.raisedBy, 0);
    EXPECT_EQ(r.frames[2] & 0x02, 0);  // padding bits follow the source
    EXPECT_EQ(r.frames[417 + 2] & 0x02, 2);
    EXPECT_EQ(mainDataBegin(r.frames, 0), 0);  // the head is never read
    EXPECT_EQ(std::vector<uint8_t>(r.frames.end() - 40, r.frames.end()),
              std::vector<uint8_t>(40, 9));
    expectDataInPlace(req, r, {417, 418, 417});
}

TEST(Repack, FallsBackToHeadBytesThenToAHigherBitrate) {
    RepackRequest req;
    req.frames = {frame(380, 1, false), frame(380, 2, false)};
    req.tailBorrow.assign(30, 9);
    EXPECT_FALSE(repack(req).ok);  // 2 bytes free, 30 wanted

    req.headFree = 100;  // the head's unused bytes can take the first frame's start
    const RepackResult head = repack(req);
    ASSERT_TRUE(head.ok);
    EXPECT_EQ(head.headBytes.size(), 28u);
    EXPECT_EQ(mainDataBegin(head.frames, 0), 28);
    expectDataInPlace(req, head, {417, 417});

    req.headFree = 0;
    req.raiseBitrate = true;
    const RepackResult raised = repack(req);
    ASSERT_TRUE(raised.ok);
    EXPECT_EQ(raised.raisedBy, 1);
    EXPECT_TRUE(raised.headBytes.empty());
    expectDataInPlace(req, raised, {417, 522});  // 160 kb/s
}

// Random frames (a fixed seed): wherever the placement succeeds, every
// frame's data lies where its main_data_begin says, however far the frames
// after it push it back (the frames are made one at a time).
TEST(Repack, PlacesRandomFramesExactly) {
    // 32 kb/s (104-byte frames): the frames that overflow push the small
    // frame's data back into the payload of the frame before its own.
    {
        RepackRequest req;
        for (const size_t data : {0, 0, 0, 0, 10, 98, 98, 98, 98, 98, 98}) {
            req.frames.push_back(frame(data, uint8_t(data), false));
            req.frames.back().bitrateIndex = 1;
        }
        const RepackResult r = repack(req);
        ASSERT_TRUE(r.ok);
        expectDataInPlace(req, r, std::vector<size_t>(req.frames.size(), 104));
    }
    std::mt19937 random(7);
    int placed = 0;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        RepackRequest req;
        const int n = 2 + int(random() % 12);
        // 32, 64 or 128 kb/s: at the lower rates the reservoir reaches back
        // over several frames.
        const int bitrate = std::array{1, 5, 9}[random() % 3];
        std::vector<size_t> sizes;
        for (int i = 0; i < n; ++i) {
            const bool padding = random() % 2;
            const size_t size = size_t(parseHeader(kHeader)->sizeWith(bitrate, padding));
            // Mostly near a full frame, sometimes almost nothing.
            const size_t room = size - kFixed;
            const size_t data = random() % 4 == 0 ? random() % 20 : room - 60 + random() % 90;
            req.frames.push_back(frame(data, uint8_t(i + 1), padding));
            req.frames.back().bitrateIndex = bitrate;
            sizes.push_back(size);
        }
        req.tailBorrow.assign(random() % (sizes.back() - kFixed), 0xEE);  // in the last payload
        req.headFree = random() % 3 == 0 ? int(random() % 200) : 0;
        const RepackResult r = repack(req);
        // Frames that can be placed can also be made.
        std::vector<RepackSize> planned;
        for (const RepackFrame& f : req.frames) {
            planned.push_back({uint16_t(f.mainData.size()), uint8_t(f.bitrateIndex), f.padding});
        }
        EXPECT_EQ(r.ok, planRepack(req.frames[0].header, kFixed, planned, planned.size(),
                                   req.headFree, int(req.tailBorrow.size()), false)
                            .ok);
        if (!r.ok) continue;
        ++placed;
        EXPECT_LE(int(r.headBytes.size()), req.headFree);
        EXPECT_EQ(
            std::vector<uint8_t>(r.frames.end() - long(req.tailBorrow.size()), r.frames.end()),
            req.tailBorrow);
        expectDataInPlace(req, r, sizes);
    }
    EXPECT_GT(placed, 100);
}

}  // namespace
