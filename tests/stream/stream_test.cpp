// The stream model on real encoder output (lame CBR and VBR, MPEG-2 mono,
// twolame Layer II, ffmpeg with tags) and on hand-built streams for what
// encoders do not write: junk between frames, a cut-off last frame, free
// format, positions past 4 GiB.
#include "stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "mpeg_builder.h"

using namespace splicora;
using namespace splicora::stream;
using splicora::testing::Bytes;

namespace {

std::string fixture(const std::string& name) {
    const char* dir = std::getenv("SPLICORA_STREAM_FIXTURE_DIR");
    return std::string(dir ? dir : "fixtures-stream") + "/" + name;
}

// A file held in memory.
class MemoryReader : public analysis::ByteReader {
  public:
    explicit MemoryReader(Bytes bytes) : m_bytes(std::move(bytes)) {}
    int64_t size() const override { return static_cast<int64_t>(m_bytes.size()); }
    bool read(int64_t pos, uint8_t* out, size_t n) override {
        for (size_t i = 0; i < n; ++i) {
            const int64_t at = pos - 1 + static_cast<int64_t>(i);
            out[i] = at >= 0 && at < size() ? m_bytes[static_cast<size_t>(at)] : 0;
        }
        return true;
    }

  private:
    Bytes m_bytes;
};

// A file of `zeros` zero bytes followed by `tail`, without holding the zeros.
class SparseReader : public analysis::ByteReader {
  public:
    SparseReader(int64_t zeros, Bytes tail) : m_zeros(zeros), m_tail(std::move(tail)) {}
    int64_t size() const override { return m_zeros + static_cast<int64_t>(m_tail.size()); }
    bool read(int64_t pos, uint8_t* out, size_t n) override {
        for (size_t i = 0; i < n; ++i) {
            const int64_t at = pos - 1 + static_cast<int64_t>(i) - m_zeros;
            out[i] = at >= 0 && at < static_cast<int64_t>(m_tail.size()) ? m_tail[size_t(at)] : 0;
        }
        return true;
    }

  private:
    int64_t m_zeros;
    Bytes m_tail;
};

Stream streamOf(const Bytes& bytes) {
    MemoryReader reader(bytes);
    StreamResult r = readStream(reader);
    EXPECT_TRUE(r.stream) << r.error.message;
    return r.stream ? *r.stream : Stream{};
}

// Frames lie back to back from the first to framesEnd, apart from skipped bytes.
void expectFramesInOrder(const Stream& s) {
    int64_t gaps = 0;
    for (int64_t i = 0; i + 1 < s.frameCount(); ++i) {
        ASSERT_LE(s.offset(i) + uint64_t(s.size(i)), s.offset(i + 1));
        gaps += int64_t(s.offset(i + 1) - s.offset(i)) - s.size(i);
    }
    EXPECT_EQ(gaps, s.skippedBytes());
}

}  // namespace

TEST(StreamModel, RealEncoderFiles) {
    struct Case {
        const char* file;
        MpegVersion version;
        int layer, rate, channels, spf;
        bool vbr, encoderTag;
        int64_t gapless;  // -1: audio frames x spf (no encoder tag)
    };
    const Case cases[] = {
        {"cbr.mp3", MpegVersion::V1, 3, 44100, 2, 1152, false, true, 176400},
        {"vbr.mp3", MpegVersion::V1, 3, 44100, 2, 1152, true, true, 176400},
        {"mpeg2_mono.mp3", MpegVersion::V2, 3, 22050, 1, 576, false, true, 88200},
        {"l2.mp2", MpegVersion::V1, 2, 44100, 2, 1152, false, false, -1},
        {"tagged.mp3", MpegVersion::V1, 3, 44100, 2, 1152, false, true, 176400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const StreamResult r = readStream(fixture(c.file));
        ASSERT_TRUE(r.stream) << r.error.message;
        const Stream& s = *r.stream;
        EXPECT_EQ(s.version(), c.version);
        EXPECT_EQ(s.layer(), c.layer);
        EXPECT_EQ(s.sampleRate(), c.rate);
        EXPECT_EQ(s.channels(), c.channels);
        EXPECT_EQ(s.samplesPerFrame(), c.spf);
        EXPECT_EQ(s.vbr(), c.vbr);
        EXPECT_EQ(s.hasEncoderTag(), c.encoderTag);
        EXPECT_EQ(s.gaplessSamples(), c.gapless < 0 ? s.audioFrames() * c.spf : c.gapless);
        EXPECT_FALSE(s.lastFrameCutOff());
        EXPECT_EQ(s.skippedBytes(), 0);
        expectFramesInOrder(s);
        if (s.hasHeaderFrame() && s.headerFrame()->frames) {
            EXPECT_EQ(int64_t(*s.headerFrame()->frames), s.audioFrames());
        }
        if (!c.vbr) {
            EXPECT_EQ(s.bitrateKbps(), c.layer == 2 ? 192 : c.rate == 22050 ? 64 : 128);
        }
        // The frames end where the trailing tags begin.
        int64_t trailing = 0;
        for (const TrailingTag& t : s.tags().trailing) trailing += t.length;
        EXPECT_EQ(int64_t(s.framesEnd()), s.fileSize() - trailing);
        EXPECT_EQ(int64_t(s.offset(0)), s.tags().id3v2Length);
    }
}

TEST(StreamModel, TagsOfAnFfmpegFile) {
    const StreamResult r = readStream(fixture("tagged.mp3"));
    ASSERT_TRUE(r.stream) << r.error.message;
    const StreamTags& tags = r.stream->tags();
    EXPECT_GT(tags.id3v2Length, 0);
    EXPECT_TRUE(tags.hasId3v1());
    EXPECT_EQ(tags.id3v2.title, "Tone Étude");
    EXPECT_EQ(tags.id3v2.track, "3/12");
    EXPECT_EQ(tags.id3v1.artist, "Test Artist");
    EXPECT_EQ(tags.id3v1.track, "3");
    const TagFields shown = tags.merged();
    EXPECT_EQ(shown.album, "Fixtures");
    EXPECT_EQ(shown.track, "3/12");
    EXPECT_EQ(r.stream->headerFrame()->tag->encoder.substr(0, 4), "Lavc");
}

TEST(StreamModel, JunkBetweenFramesAndACutOffLastFrame) {
    using namespace splicora::testing;
    Bytes file(100, 0x00);
    // A lone sync pattern in the leading junk: no frame of its kind follows it.
    file[40] = 0xFF, file[41] = 0xFB, file[42] = 0x90, file[43] = 0x64;
    append(file, l3Frames(3));
    append(file, Bytes(7, 0x00));
    append(file, l3Frames(2));
    Bytes half = l3Frames(1);
    half.resize(200);
    append(file, half);
    const Stream s = streamOf(file);
    EXPECT_EQ(s.frameCount(), 5);
    EXPECT_EQ(s.offset(0), 100u);
    EXPECT_EQ(s.offset(3), 100u + 3 * 417 + 7);
    EXPECT_EQ(s.size(4), 417);
    EXPECT_EQ(s.skippedBytes(), 7);
    EXPECT_TRUE(s.lastFrameCutOff());
    EXPECT_FALSE(s.hasHeaderFrame());
    EXPECT_FALSE(s.hasEncoderTag());
    EXPECT_EQ(s.gaplessSamples(), 5 * 1152);
    EXPECT_EQ(s.audioBytes(), 5 * 417);
}

TEST(StreamModel, RefusesWithOneLine) {
    using namespace splicora::testing;
    Bytes freeFormat;
    for (int i = 0; i < 4; ++i) append(freeFormat, frame(0xFF, 0xFB, 0x00, 0x64, 300));
    const struct {
        const char* name;
        Bytes bytes;
        StreamErrorCode code;
    } cases[] = {
        {"free format", freeFormat, StreamErrorCode::FreeFormat},
        {"empty", {}, StreamErrorCode::NoFrames},
        {"text", text("no audio here, only words"), StreamErrorCode::NoFrames},
        {"only an ID3v1 tag", id3v1(), StreamErrorCode::NoFrames},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryReader reader(c.bytes);
        const StreamResult r = readStream(reader);
        EXPECT_FALSE(r.stream);
        EXPECT_EQ(r.error.code, c.code);
        EXPECT_FALSE(r.error.message.empty());
        EXPECT_EQ(r.error.message.find('\n'), std::string::npos);
    }
}

TEST(StreamModel, PositionsPastFourGibibytes) {
    const int64_t zeros = (int64_t{5} << 30) + 3;
    SparseReader reader(zeros, splicora::testing::l3Frames(4));
    const StreamResult r = readStream(reader);
    ASSERT_TRUE(r.stream) << r.error.message;
    EXPECT_EQ(r.stream->frameCount(), 4);
    EXPECT_EQ(int64_t(r.stream->offset(0)), zeros);
    EXPECT_EQ(int64_t(r.stream->offset(3)), zeros + 3 * 417);
    EXPECT_EQ(r.stream->position(3), zeros + 3 * 417 + 1);
    EXPECT_EQ(int64_t(r.stream->framesEnd()), reader.size());
}

TEST(StreamModel, StopAndProgressHooks) {
    MemoryReader reader(splicora::testing::l3Frames(10));
    int64_t last = 0, total = 0;
    ScanHooks hooks;
    hooks.progress = [&](int64_t d, int64_t t) {
        last = d;
        total = t;
    };
    const StreamResult done = readStream(reader, hooks);
    ASSERT_TRUE(done.stream);
    EXPECT_EQ(last, 4170);
    EXPECT_EQ(total, 4170);
    hooks.stop = [] { return true; };
    const StreamResult stopped = readStream(reader, hooks);
    EXPECT_FALSE(stopped.stream);
    EXPECT_EQ(stopped.error.code, StreamErrorCode::Stopped);
}

// A time is the decoder sample a gapless player plays then: lame's delay of
// 576 plus the decoder's 529 puts time 0 at decoder sample 1105, in the first
// audio frame; the header frame is never picked.
TEST(StreamModel, TimesPickTheAudioFrameAPlayerPlays) {
    const StreamResult r = readStream(fixture("cbr.mp3"));
    ASSERT_TRUE(r.stream) << r.error.message;
    const Stream& s = *r.stream;
    ASSERT_EQ(s.playerSkip(), 576 + 529);
    const struct {
        int64_t seconds;
        uint64_t atto;
        int64_t sample, frame;
    } cases[] = {
        {0, 0, 1105, 1},
        {0, 1'000'000'000'000'000ull, 1105 + 44, 1},  // 1 ms
        {1, 0, 44100 + 1105, 1 + (44100 + 1105) / 1152},
        {0, 999'999'999'999'999'999ull, 44099 + 1105, 1 + (44099 + 1105) / 1152},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.playerSample(c.seconds, c.atto), c.sample);
        EXPECT_EQ(s.frameHoldingSample(c.sample), c.frame);
    }
    EXPECT_EQ(s.frameHoldingSample(s.playerSample(3600, 0)), s.frameCount());

    // Without an encoder tag a time counts from the first frame's first sample.
    const Stream plain = streamOf(splicora::testing::l3Frames(50));
    EXPECT_EQ(plain.playerSkip(), 0);
    EXPECT_EQ(plain.frameHoldingSample(plain.playerSample(1, 0)), 44100 / 1152);
}

// The memo gives what parseFrameHeader gives, for headers it has kept, for
// more kinds than it keeps, and for bytes that are no header (four zero
// bytes among them, which an empty entry must not match).
TEST(FrameHeaderMemo, GivesWhatTheParserGives) {
    const Bytes inputs[] = {
        {0x00, 0x00, 0x00, 0x00}, {0xFF, 0xFB, 0x90, 0x64},  // zeros while entries are empty
        {0xFF, 0xFB, 0x92, 0x64}, {0xFF, 0xFB, 0xF0, 0x64},  // padding, bad bitrate
        {0xFF, 0xFB, 0x90, 0x44}, {0xFF, 0xFA, 0x90, 0xC4},  // mode, CRC
        {0xFF, 0xF3, 0x80, 0xC4}, {0xFF, 0xFD, 0x50, 0x04},  // MPEG-2, Layer II
    };
    FrameHeaderMemo memo;
    for (int round = 0; round < 3; ++round) {
        for (const Bytes& b : inputs) {
            const std::span<const uint8_t> bytes(b);
            const auto want = parseFrameHeader(bytes);
            const auto got = memo.parse(bytes);
            ASSERT_EQ(got.has_value(), want.has_value());
            if (!want) continue;
            EXPECT_EQ(got->length, want->length);
            EXPECT_EQ(got->mono, want->mono);
            EXPECT_EQ(got->hasCrc, want->hasCrc);
            EXPECT_EQ(got->layer, want->layer);
            EXPECT_EQ(got->version, want->version);
            EXPECT_EQ(got->sideInfoLength, want->sideInfoLength);
        }
    }
}
