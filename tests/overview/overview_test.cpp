// The loudness overview on real encoder output: where silence and sound fall
// in the frames, the level of a known tone, the agreement of the cheaper ways
// of decoding with a plain one, stopping, and files that hold no audio.
#include "overview.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "signal_files.h"

using namespace splicora::overview;
using splicora::testing::ScratchDir;

namespace {

// The signals, each encoded the first time a test asks for it.
class OverviewFiles : public ::testing::Test {
  protected:
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static std::string file(const std::string& name) {
        static const std::map<std::string, std::string> signals = {
            {"gap", splicora::testing::kGapSignal},
            {"tone", splicora::testing::kToneSignal},
            {"pink", splicora::testing::kPinkSignal},
            {"bright", splicora::testing::kBrightSignal}};
        if (!s_dir) s_dir = new ScratchDir("splicora-overview");
        const std::string path = s_dir->file(name + ".mp3");
        if (!std::filesystem::exists(path)) {
            EXPECT_TRUE(splicora::testing::makeMp3(signals.at(name), path)) << name;
        }
        return path;
    }

    static inline ScratchDir* s_dir = nullptr;
};

// The frame that holds the input's sample at t seconds.
int64_t frameAt(double seconds) {
    return (int64_t(seconds * 44100) + splicora::testing::kLameLead) / 1152;
}

TEST(PeakBytes, HalfDecibelStepsFromMinus96ToFullScale) {
    const struct {
        float peak;
        double db;
    } cases[] = {
        {0.0f, -96.0}, {1e-9f, -96.0}, {0.5f, -6.0}, {1.0f, 0.0},           {1.5f, 0.0},
        {0.1f, -20.0}, {-1.0f, -96.0}, {NAN, -96.0}, {1.0f / 32768, -90.5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(peakDb(peakByte(c.peak)), c.db) << c.peak;
    }
}

TEST(Columns, EveryFrameInExactlyOneColumnAndEveryColumnCoversOne) {
    for (const auto& [columns, frames] : {std::pair<int64_t, int64_t>{7, 100}, {100, 7}, {5, 5}}) {
        int64_t next = 0;
        for (int64_t c = 0; c < columns; ++c) {
            const FrameSpan s = columnFrames(c, columns, frames);
            EXPECT_LT(s.first, s.end);
            EXPECT_LE(s.end, frames);
            if (columns <= frames) {
                EXPECT_EQ(s.first, next);  // no gap, no overlap
            }
            next = s.end;
        }
        EXPECT_EQ(next, frames);
    }
    EXPECT_EQ(columnPeaks({1, 9, 2, 3, 8, 4}, 3), (std::vector<uint8_t>{9, 3, 8}));
    EXPECT_EQ(columnPeaks({}, 2), (std::vector<uint8_t>{0, 0}));
}

TEST_F(OverviewFiles, SilenceAtItsFramesAndTheToneAtItsLevel) {
    const Overview o = makeOverview(file("gap"));
    ASSERT_TRUE(o.decoded);
    ASSERT_EQ(o.frameCount(), 424);  // 11 s, the Info frame and the padding
    const int64_t silenceFirst = frameAt(splicora::testing::kGapStart);
    const int64_t silenceLast = frameAt(splicora::testing::kGapEnd);
    // The frame that holds an edge and its neighbour on the silent side may
    // carry the transform's spread of the tone; between them the decoder
    // gives digital silence, around them the tone.
    for (int64_t f = 1; f < o.frameCount() - 1; ++f) {
        const double db = peakDb(o.peaks[size_t(f)]);
        if (f > silenceFirst + 1 && f < silenceLast - 1) {
            EXPECT_EQ(db, kFloorDb) << "frame " << f;
        } else if (f < silenceFirst || f > silenceLast) {
            EXPECT_NEAR(db, splicora::testing::kGapToneDb, 1.0) << "frame " << f;
        }
    }
    EXPECT_EQ(o.peaks[0], 0);  // the Info frame decodes as silence
}

// Two workers against one: within 3 dB on every frame above -40 dB, the
// seam where the second worker starts included. (What down-sampling would
// cost is measured in bench/overview.)
TEST_F(OverviewFiles, TwoWorkersStayWithin3dBOfOne) {
    for (const char* signal : {"tone", "pink", "bright"}) {
        const Overview one = makeOverview(file(signal), nullptr, {1, 0});
        const Overview two = makeOverview(file(signal), nullptr, {2, 0});
        ASSERT_EQ(two.frameCount(), one.frameCount()) << signal;
        for (size_t f = 0; f < one.peaks.size(); ++f) {
            if (peakDb(one.peaks[f]) <= -40) continue;
            EXPECT_NEAR(peakDb(two.peaks[f]), peakDb(one.peaks[f]), 3.0)
                << signal << " frame " << f;
        }
    }
}

// Reports peaks as they are made, and stops after the first batch.
class StoppingSink : public Sink {
  public:
    void frameCount(int64_t frames) override { lastCount = frames; }
    void peaks(int64_t first, const uint8_t*, size_t count) override {
        ++batches;
        seen = std::max(seen, first + int64_t(count));
        if (stopAfterFirst) stop = true;
    }
    bool shouldStop() override { return stop.load(); }

    bool stopAfterFirst = false;
    std::atomic<bool> stop{false};
    int batches = 0;
    int64_t seen = 0;
    int64_t lastCount = 0;
};

TEST_F(OverviewFiles, ReportsAsItGoesAndStopsWhenAsked) {
    StoppingSink all;
    const Overview whole = makeOverview(file("pink"), &all);
    EXPECT_FALSE(whole.stopped);
    EXPECT_EQ(all.seen, whole.frameCount());
    EXPECT_EQ(all.lastCount, whole.frameCount());

    StoppingSink early;
    early.stopAfterFirst = true;
    const Overview part = makeOverview(file("pink"), &early);
    EXPECT_TRUE(part.stopped);
    EXPECT_LT(early.seen, whole.frameCount());
    EXPECT_LE(early.batches, 2);  // at most one from each worker
    EXPECT_EQ(activeWorkers(), 0);
}

// A file cut short while it is decoded (here right after the first batch of
// peaks) is reported as shortened, never as a file that ends in silence; the
// sink keeps the peaks that were made and is not told a smaller frame count.
TEST_F(OverviewFiles, AFileShortenedWhileDecodedIsReported) {
    const Overview whole = makeOverview(file("pink"));
    EXPECT_FALSE(whole.shortened);
    const int64_t size = int64_t(std::filesystem::file_size(file("pink")));
    EXPECT_EQ(whole.fileSize, size);
    for (const int workers : {1, 2}) {
        SCOPED_TRACE(workers);
        ScratchDir dir("splicora-overview-short");
        const std::string path = dir.file("short.mp3");
        std::filesystem::copy_file(file("pink"), path);
        struct ShorteningSink : StoppingSink {
            std::string path;
            int64_t keep = 0;
            void peaks(int64_t first, const uint8_t* p, size_t count) override {
                if (batches == 0) std::filesystem::resize_file(path, uint64_t(keep));
                StoppingSink::peaks(first, p, count);
            }
        } sink;
        sink.path = path;
        sink.keep = size / 3;
        const Overview o = makeOverview(path, &sink, {workers, 0});
        EXPECT_TRUE(o.shortened);
        EXPECT_EQ(o.fileSize, size);
        EXPECT_GT(sink.seen, 0);
        EXPECT_LT(sink.seen, whole.frameCount());
        // The frames decoded are not told as the file's count. (With two
        // workers the second one's header scan may come after the shortening
        // and rightly count what is left, which is what was decoded.)
        if (workers == 1) {
            EXPECT_NE(sink.lastCount, o.frameCount());
        }
    }
}

// A file of one frame has no next header to confirm its first: it still
// gives that frame's peak.
TEST_F(OverviewFiles, AOneFrameFileGivesItsFrame) {
    std::ifstream in(file("tone"), std::ios::binary);
    const std::string mp3((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 128 kb/s at 44.1 kHz: 417 bytes a frame, 418 with the padding bit; the
    // first frame is the Info frame, the second the first audio frame.
    const auto frameLength = [&](size_t at) { return 417 + ((uint8_t(mp3[at + 2]) >> 1) & 1); };
    const size_t second = frameLength(0);
    ScratchDir dir("splicora-overview-one");
    std::ofstream(dir.file("one.mp3"), std::ios::binary) << mp3.substr(second, frameLength(second));
    for (const int workers : {1, 2}) {
        const Overview o = makeOverview(dir.file("one.mp3"), nullptr, {workers, 0});
        EXPECT_TRUE(o.decoded) << workers;
        ASSERT_EQ(o.frameCount(), 1) << workers;
        EXPECT_GT(o.peaks[0], 0) << workers;
    }
}

TEST(OverviewInput, NoAudioGivesNothingAndNeverBlocks) {
    ScratchDir dir("splicora-overview-bad");
    std::ofstream(dir.file("empty.mp3")).flush();
    std::ofstream(dir.file("text.mp3")) << std::string(100000, 'x');
    ASSERT_EQ(::mkfifo(dir.file("fifo.mp3").c_str(), 0600), 0);
    for (const char* name : {"empty.mp3", "text.mp3", "fifo.mp3", "missing.mp3", ""}) {
        const Overview o = makeOverview(name[0] ? dir.file(name) : "/tmp");
        EXPECT_FALSE(o.decoded) << name;
        EXPECT_EQ(o.frameCount(), 0) << name;
    }
}

}  // namespace
