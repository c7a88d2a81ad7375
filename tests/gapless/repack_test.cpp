// The main-data repacker on hand-built frames: sizes kept, the tail's
// borrowed bytes placed last, main_data_begin within reach, and the two
// fallbacks when the borrowed bytes do not fit.
#include "repack.h"

#include <gtest/gtest.h>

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

}  // namespace
