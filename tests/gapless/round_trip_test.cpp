// The round trip on real encoder output: export, an unedited and a -6 dB
// import, judged on the decoded audio (libmpg123, untrimmed) and the bytes.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <cmath>
#include <cstring>

#include "analysis.h"
#include "crc16.h"
#include "encoder.h"
#include "exported_range.h"
#include "gapless.h"
#include "info_frame.h"
#include "source_stream.h"
#include "texts.h"
#include "wav_file.h"

using namespace splicora;
using splicora::testing::ExportedRange;
using splicora::testing::gaplessFixture;
using splicora::testing::readFile;
using splicora::testing::RecordingLog;
using splicora::testing::TempDir;
using splicora::testing::writeFile;

namespace {

struct Pcm {
    std::vector<int16_t> samples;  // interleaved
    int channels = 0;
    int64_t frames() const { return int64_t(samples.size()) / channels; }
};

// The whole file decoded by libmpg123 with gapless trimming off.
Pcm decodeUntrimmed(const std::string& path) {
    Pcm pcm;
    mpg123_init();
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.);
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.);
    if (mpg123_open(h, path.c_str()) == MPG123_OK) {
        long rate;
        int encoding;
        mpg123_getformat(h, &rate, &pcm.channels, &encoding);
        mpg123_format_none(h);
        mpg123_format(h, rate, pcm.channels, MPG123_ENC_SIGNED_16);
        unsigned char buf[16384];
        size_t n = 0;
        int r;
        while ((r = mpg123_read(h, buf, sizeof buf, &n)) == MPG123_OK || n > 0) {
            const auto* s = reinterpret_cast<const int16_t*>(buf);
            pcm.samples.insert(pcm.samples.end(), s, s + n / 2);
            if (r != MPG123_OK) break;
        }
    }
    mpg123_close(h);
    mpg123_delete(h);
    return pcm;
}

std::string wavBytes(const Pcm& pcm, int rate) {
    std::string s = gapless::wavHeader(rate, pcm.channels, pcm.frames());
    s.append(reinterpret_cast<const char*>(pcm.samples.data()), pcm.samples.size() * 2);
    return s;
}

Pcm readWav(const std::string& path, int channels) {
    const std::string bytes = readFile(path);
    Pcm pcm;
    pcm.channels = channels;
    pcm.samples.resize((bytes.size() - 44) / 2);
    std::memcpy(pcm.samples.data(), bytes.data() + 44, pcm.samples.size() * 2);
    return pcm;
}

// SNR of y against the ideal z over sample frames [from, to).
double snr(const Pcm& y, const Pcm& z, int64_t from, int64_t to) {
    double sig = 0, err = 0;
    for (int64_t i = from * z.channels; i < to * z.channels; ++i) {
        sig += double(z.samples[size_t(i)]) * z.samples[size_t(i)];
        const double e = double(y.samples[size_t(i)]) - z.samples[size_t(i)];
        err += e * e;
    }
    return 10 * std::log10(sig / std::max(err, 1e-9));
}

// The longest run of near-silent sample frames (|x| <= 32 on every channel).
int64_t longestQuiet(const Pcm& p, int64_t from, int64_t to) {
    int64_t best = 0, run = 0;
    for (int64_t i = std::max<int64_t>(0, from); i < std::min(to, p.frames()); ++i) {
        bool quiet = true;
        for (int c = 0; c < p.channels; ++c)
            quiet &= std::abs(p.samples[size_t(i * p.channels + c)]) <= 32;
        run = quiet ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

// Every protected frame's CRC-16 (polynomial 0x8005 from 0xFFFF over
// header bytes 3-4 and the side information) matches.
bool framesHaveRightCrc(const std::string& file, const std::vector<int32_t>& positions) {
    for (const int32_t pos : positions) {
        const auto* f = reinterpret_cast<const uint8_t*>(file.data()) + pos - 1;
        const auto h = gapless::parseHeader(f);
        if (!h || !h->hasCrc || h->layer != 3) continue;
        std::vector<uint8_t> covered{f[2], f[3]};
        covered.insert(covered.end(), f + 6, f + 6 + h->sideInfoSize());
        uint16_t crc = 0xFFFF;
        for (const uint8_t byte : covered) {
            for (int b = 7; b >= 0; --b) {
                const bool top = ((crc >> 15) ^ (byte >> b)) & 1;
                crc = uint16_t((crc << 1) ^ (top ? 0x8005 : 0));
            }
        }
        if (crc != (f[4] << 8 | f[5])) return false;
    }
    return true;
}

// The encoder tag's CRC of the music (every audio frame) and of the tag frame.
bool encoderTagCrcsAreRight(const std::string& file, gapless::SourceStream& stream) {
    const auto* b = reinterpret_cast<const uint8_t*>(file.data());
    const size_t info = size_t(stream.infoPosition() - 1);
    const size_t music = size_t(stream.position(0) - 1);
    const auto meta = stream::findMetadataFrame(std::span(b + info, music - info));
    if (!meta || !meta->tag) return true;
    return meta->tag->tagCrcValid &&
           meta->tag->musicCrc == stream::crc16Reflected(std::span(b + music, file.size() - music));
}

// The ideal re-encoded as a whole on the same frame grid: what the re-encode
// gives inside a range, for comparison at the seams.
Pcm reencodeWhole(const Pcm& ideal, const gapless::FrameHeader& format, const std::string& path) {
    std::string error;
    auto enc = gapless::makeEncoder(format, &error);
    std::vector<uint8_t> out;
    const size_t skip = size_t(enc->delay()) * size_t(ideal.channels);
    enc->encode(ideal.samples.data() + skip, size_t(ideal.frames() - enc->delay()), out);
    enc->flush(out);
    writeFile(path, std::string(out.begin(), out.end()));
    return decodeUntrimmed(path);
}

struct Case {
    const char* file;
    int32_t start, end;  // analysis frame numbers
};

class RoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(RoundTrip, ExportIsExactAndImportLeavesNoSeam) {
    const Case c = GetParam();
    if (gaplessFixture(c.file).empty()) GTEST_SKIP() << "SPLICORA_GAPLESS_FIXTURE_DIR not set";
    const ExportedRange f(c.file, c.start, c.end);
    const TempDir& dir = f.dir;
    const std::string& src = f.source;
    const std::string& srcBytes = f.sourceBytes;
    const analysis::AnalysisResult& a = f.analysed;
    ASSERT_TRUE(a.complete);
    const gapless::ExportResult& ex = f.exported;
    ASSERT_TRUE(ex.written) << (f.exportLog.lines.empty() ? "" : f.exportLog.lines.back());
    EXPECT_EQ(ex.recordPath,
              dir.file("song-(" + std::to_string(c.start) + "-" + std::to_string(c.end) + ").ini"));

    // The WAV holds exactly the untrimmed decode of the range.
    const Pcm source = decodeUntrimmed(src);
    const Pcm exported = readWav(ex.wavPath, ex.channels);
    ASSERT_EQ(exported.channels, source.channels);
    ASSERT_LE(ex.firstSample + exported.frames(), source.frames());
    EXPECT_TRUE(std::equal(exported.samples.begin(), exported.samples.end(),
                           source.samples.begin() + ex.firstSample * ex.channels));
    analysis::OpenError openError;
    auto reader = analysis::realFileSystem().openReader(src, openError);
    std::string error;
    auto stream = gapless::SourceStream::open(*reader, a.frameIndex, &error);
    ASSERT_TRUE(stream);
    const int64_t spf = stream->samplesPerFrame();
    const int64_t seamA = ex.firstSample, seamB = ex.firstSample + ex.samples;

    for (const double gain : {1.0, 0.5}) {
        SCOPED_TRACE("gain " + std::to_string(gain));
        Pcm ideal = source;
        Pcm edited = exported;
        for (auto& s : edited.samples) s = int16_t(std::lround(s * gain));
        std::copy(edited.samples.begin(), edited.samples.end(),
                  ideal.samples.begin() + seamA * ideal.channels);
        writeFile(ex.wavPath, wavBytes(edited, ex.sampleRate));

        RecordingLog spliceLog;
        const gapless::SpliceResult r =
            gapless::spliceFromWav(ex.recordPath, ex.wavPath, spliceLog);
        ASSERT_TRUE(r.written) << (spliceLog.lines.empty() ? "" : spliceLog.lines.back());
        EXPECT_EQ(readFile(src), srcBytes);
        const std::string out = readFile(r.outputPath);
        const Pcm y = decodeUntrimmed(r.outputPath);
        const Pcm control = reencodeWhole(ideal, stream->format(), dir.file("control.mp3"));

        // Same size, same decoded length, bytes outside the replaced frames
        // unchanged (but the Info frame's CRCs, and the head's unused bytes
        // a fallback names).
        EXPECT_LE(r.firstReplaced, std::max<int64_t>(c.start, stream->analysisNumber(0)));
        EXPECT_GE(r.lastReplaced, c.end);
        ASSERT_EQ(out.size(), srcBytes.size());
        EXPECT_EQ(y.frames(), source.frames());
        const int64_t first = stream->audioIndex(r.firstReplaced);
        const int64_t headEnd =
            stream->position(first) - 1 - (r.fallback == gapless::Fallback::HeadBytes ? 511 : 0);
        const size_t info = stream->hasInfoFrame() ? size_t(stream->infoPosition() - 1) : 0;
        const size_t music = size_t(stream->position(0) - 1);
        EXPECT_EQ(out.substr(0, info), srcBytes.substr(0, info));
        EXPECT_EQ(out.substr(music, size_t(headEnd) - music),
                  srcBytes.substr(music, size_t(headEnd) - music));
        EXPECT_TRUE(framesHaveRightCrc(out, a.frameIndex));
        if (stream->hasInfoFrame()) {
            EXPECT_TRUE(encoderTagCrcsAreRight(out, *stream));
        }
        const int64_t tail = stream->audioIndex(r.lastReplaced) + 1;
        if (tail < stream->audioFrames()) {
            const size_t at = size_t(stream->position(tail) - 1);
            EXPECT_EQ(out.substr(at), srcBytes.substr(at));
        }

        // The seam report: where the new frames start and the tail resumes,
        // and no frame after either reaching into bytes it was not packed against.
        struct Seam {
            int number;
            int64_t frame;  // the first frame after it
        };
        std::vector<Seam> seams;
        if (stream->position(first) > 1) seams.push_back({1, first});
        if (tail < stream->audioFrames()) seams.push_back({2, tail});
        if (stream->format().layer == 2) seams.clear();  // no reservoir, nothing to report
        ASSERT_EQ(r.seams.size(), seams.size());
        for (size_t i = 0; i < seams.size(); ++i) {
            EXPECT_EQ(r.seams[i].seam, seams[i].number);
            EXPECT_EQ(r.seams[i].position, stream->position(seams[i].frame));
            EXPECT_DOUBLE_EQ(r.seams[i].seconds,
                             double(seams[i].frame * spf) / stream->format().sampleRate);
            EXPECT_EQ(r.seams[i].framesAffected, 0);
        }

        // At each seam: no worse than the re-encode at the same place, no gap.
        for (const int64_t seam : {seamA, seamB}) {
            // A range from the first frame has no head seam: the file starts
            // there (with the encoder's priming, which players trim).
            if (seam == 0) continue;
            SCOPED_TRACE("seam at sample " + std::to_string(seam));
            const int64_t from = std::max<int64_t>(0, seam - 2 * spf);
            const int64_t to = std::min(source.frames(), seam + 2 * spf);
            EXPECT_GE(snr(y, ideal, from, to), snr(control, ideal, from, to) - 2.0);
            EXPECT_LE(longestQuiet(y, seam - 4 * spf, seam + 4 * spf),
                      longestQuiet(ideal, seam - 4 * spf, seam + 4 * spf) + 3);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, RoundTrip,
    ::testing::Values(Case{"l3_128_js.mp3", 150, 300}, Case{"l3_128_crc.mp3", 150, 300},
                      Case{"l3_64_mono.mp3", 150, 300}, Case{"l3_mpeg2_22k.mp3", 150, 300},
                      Case{"l3_mpeg25_11k.mp3", 80, 150}, Case{"l2_192.mp2", 150, 300},
                      Case{"l2_ffmpeg_192.mp2", 150, 300},
                      // one frame; the file's first and last frames
                      Case{"l3_128_js.mp3", 200, 200}, Case{"l3_128_js.mp3", 1, 20},
                      Case{"l3_64_mono.mp3", 440, 462}),
    [](const ::testing::TestParamInfo<Case>& info) {
        std::string name = info.param.file;
        name.resize(name.find('.'));
        return name + "_" + std::to_string(info.param.start) + "_" + std::to_string(info.param.end);
    });

}  // namespace
