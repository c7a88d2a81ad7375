#include "encoder.h"

#include <lame/lame.h>
#include <twolame.h>

#include <algorithm>

#include "texts.h"

namespace splicora::gapless {

namespace {

// The Layer III decoder's own delay: the hybrid filter bank's 528 samples plus one.
constexpr int kLayer3DecoderDelay = 529;
// Layer II encoder and decoder together (polyphase analysis and synthesis),
// measured on twolame's output decoded by libmpg123.
constexpr int kLayer2Delay = 481;
constexpr size_t kChunkFrames = 4608;

// Hands the samples to the library in chunks and collects what it writes.
class ChunkedEncoder : public Encoder {
  public:
    explicit ChunkedEncoder(int channels) : m_channels(channels) {}

    bool encode(const int16_t* samples, size_t sampleFrames, std::vector<uint8_t>& out) override {
        while (sampleFrames > 0) {
            const size_t n = std::min(sampleFrames, kChunkFrames);
            // Room for the worst case both libraries name: 1.25 n + 7200 bytes.
            m_buf.resize(n * 5 / 4 + kFlushRoom);
            if (!take(encodeChunk(samples, n), out)) return false;
            samples += n * size_t(m_channels);
            sampleFrames -= n;
        }
        return true;
    }
    bool flush(std::vector<uint8_t>& out) override {
        m_buf.resize(kFlushRoom);
        return take(flushChunk(), out);
    }

  protected:
    static constexpr size_t kFlushRoom = 16384;
    // Encode n sample frames (or what is held back) into m_buf; bytes written, or < 0.
    virtual int encodeChunk(const int16_t* samples, size_t n) = 0;
    virtual int flushChunk() = 0;
    int room() const { return int(m_buf.size()); }
    bool stereo() const { return m_channels == 2; }
    std::vector<uint8_t> m_buf;

  private:
    bool take(int written, std::vector<uint8_t>& out) {
        if (written < 0) return false;
        out.insert(out.end(), m_buf.begin(), m_buf.begin() + written);
        return true;
    }
    int m_channels;
};

class LameEncoder : public ChunkedEncoder {
  public:
    LameEncoder(lame_global_flags* gf, int channels) : ChunkedEncoder(channels), m_gf(gf) {}
    ~LameEncoder() override { lame_close(m_gf); }
    int delay() const override { return lame_get_encoder_delay(m_gf) + kLayer3DecoderDelay; }

  private:
    int encodeChunk(const int16_t* s, size_t n) override {
        return stereo() ? lame_encode_buffer_interleaved(m_gf, const_cast<short*>(s), int(n),
                                                         m_buf.data(), room())
                        : lame_encode_buffer(m_gf, s, nullptr, int(n), m_buf.data(), room());
    }
    int flushChunk() override { return lame_encode_flush(m_gf, m_buf.data(), room()); }
    lame_global_flags* m_gf;
};

class TwolameEncoder : public ChunkedEncoder {
  public:
    TwolameEncoder(twolame_options* opts, int channels) : ChunkedEncoder(channels), m_opts(opts) {}
    ~TwolameEncoder() override { twolame_close(&m_opts); }
    int delay() const override { return kLayer2Delay; }

  private:
    int encodeChunk(const int16_t* s, size_t n) override {
        return stereo() ? twolame_encode_buffer_interleaved(m_opts, s, int(n), m_buf.data(), room())
                        : twolame_encode_buffer(m_opts, s, nullptr, int(n), m_buf.data(), room());
    }
    int flushChunk() override { return twolame_encode_flush(m_opts, m_buf.data(), room()); }
    twolame_options* m_opts;
};

std::unique_ptr<Encoder> makeLame(const FrameHeader& f, std::string* error, bool reservoir,
                                  int vbrQuality) {
    lame_global_flags* gf = lame_init();
    if (!gf) {
        *error = std::string(texts::kEncoderFailed);
        return nullptr;
    }
    static constexpr MPEG_mode kModes[4] = {STEREO, JOINT_STEREO, STEREO, MONO};
    lame_set_num_channels(gf, f.channels());
    lame_set_in_samplerate(gf, f.sampleRate);
    lame_set_out_samplerate(gf, f.sampleRate);
    lame_set_mode(gf, kModes[f.mode]);
    if (vbrQuality >= 0) {
        // Each frame as large as its audio needs at that quality, as a
        // variable-bitrate source's own frames were made.
        lame_set_VBR(gf, vbr_default);
        lame_set_VBR_quality(gf, float(vbrQuality));
    } else {
        lame_set_VBR(gf, vbr_off);
        lame_set_brate(gf, f.bitrateKbps);
    }
    // Without the reservoir every frame's main data is in its own frame; with
    // it, a transient's frame can take the bits the frames before it saved.
    lame_set_disable_reservoir(gf, reservoir ? 0 : 1);
    lame_set_bWriteVbrTag(gf, 0);
    lame_set_error_protection(gf, f.hasCrc ? 1 : 0);
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        *error = std::string(texts::kEncoderFailed);
        return nullptr;
    }
    return std::make_unique<LameEncoder>(gf, f.channels());
}

std::unique_ptr<Encoder> makeTwolame(const FrameHeader& f, std::string* error) {
    twolame_options* opts = twolame_init();
    if (!opts) {
        *error = std::string(texts::kEncoderFailed);
        return nullptr;
    }
    static constexpr TWOLAME_MPEG_mode kModes[4] = {TWOLAME_STEREO, TWOLAME_JOINT_STEREO,
                                                    TWOLAME_DUAL_CHANNEL, TWOLAME_MONO};
    twolame_set_num_channels(opts, f.channels());
    twolame_set_in_samplerate(opts, f.sampleRate);
    twolame_set_out_samplerate(opts, f.sampleRate);
    twolame_set_mode(opts, kModes[f.mode]);
    twolame_set_bitrate(opts, f.bitrateKbps);
    // Unpadded frames; a padded source frame gets its extra byte as ancillary data.
    twolame_set_padding(opts, TWOLAME_PAD_NO);
    twolame_set_error_protection(opts, f.hasCrc ? 1 : 0);
    if (twolame_init_params(opts) != 0) {
        twolame_close(&opts);
        *error = std::string(texts::kEncoderFailed);
        return nullptr;
    }
    return std::make_unique<TwolameEncoder>(opts, f.channels());
}

}  // namespace

std::unique_ptr<Encoder> makeEncoder(const FrameHeader& format, std::string* error,
                                     bool reservoir, int vbrQuality) {
    return format.layer == 3 ? makeLame(format, error, reservoir, vbrQuality)
                             : makeTwolame(format, error);
}

}  // namespace splicora::gapless
