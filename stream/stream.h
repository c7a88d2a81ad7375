// The stream model: an MPEG audio file as the frames its own headers say it
// holds, whatever its bitrate changes and its size. One pass over the file in
// chunks finds every frame (CBR and VBR, MPEG-1/2/2.5, Layers I-III) and
// keeps one 8-byte entry per frame; the encoder's header frame (Xing, Info or
// VBRI, with the encoder tag's delay and padding) and the tags around the
// audio (a leading ID3v2 tag; ID3v1, APEv2, Lyrics3 at the end) are read on
// the way.
//
// Timelines. A decoder without gapless trimming turns audio frame k (from 0,
// the header frame left out) into the decoder samples [k·spf, (k+1)·spf).
// A gapless player (ffmpeg, mpg123) plays the decoder samples
// [D, audioFrames·spf - padding + 529) with D = encoder delay + 529 when the
// file has an encoder tag (529 is the decoder's own delay), else 0 and no end
// trim; so a player's time t is decoder sample floor(t·rate) + D, and the
// file plays gaplessSamples() = audioFrames·spf - delay - padding samples.
//
// Frame indexes count every frame from 0, the header frame included, so
// index + 1 is the frame number of the program's analysis when both start at
// the same frame. Offsets count bytes from 0; ByteReader positions from 1.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "editor_tags.h"
#include "file_io.h"
#include "info_frame.h"
#include "mpeg_frame.h"
#include "tag_fields.h"

namespace splicora::stream {

// The decoder's own delay, in samples, that gapless players add to the
// encoder delay of the encoder tag.
inline constexpr int kDecoderDelay = 529;

enum class StreamErrorCode {
    Open,        // the file could not be opened
    Read,        // a read failed, or the file shrank while it was read
    NoFrames,    // no MPEG audio frame in the file
    FreeFormat,  // a free-format stream (bitrate index 0): frame lengths unknown
    Stopped,     // the caller asked to stop
};

struct StreamError {
    StreamErrorCode code = StreamErrorCode::NoFrames;
    std::string message;  // the line the user sees
};

struct StreamTags {
    int64_t id3v2Length = 0;            // bytes of the leading ID3v2 tag; 0 when there is none
    std::vector<TrailingTag> trailing;  // the tags after the audio, last first
    TagFields id3v2, id3v1;             // their text fields
    bool hasId3v1() const;
    // The fields a player shows: ID3v2's, each missing one taken from ID3v1.
    TagFields merged() const;
};

// The walk reads the file in chunks of this size: memory stays bounded
// whatever the file's size.
inline constexpr size_t kWalkChunkBytes = size_t{1} << 18;

// Optional hooks for long scans: progress in bytes of the audio range, and a
// stop request, asked once per chunk.
struct ScanHooks {
    std::function<void(int64_t done, int64_t total)> progress;
    std::function<bool()> stop;
    // Sees the frames' bytes as they are read, chunk after chunk in file
    // order, each with the offset of its first byte: a caller that needs
    // every byte of the frames need not read the file again.
    std::function<void(int64_t offset, std::span<const uint8_t> bytes)> bytes;
    // Sees each frame as the walk finds it, before bytes() sees the chunk it
    // starts in: its offset and header. A last frame that the end of the
    // audio cuts off is seen too, though the stream leaves it out.
    std::function<void(int64_t offset, const FrameHeader& header)> frame;
};

// What turns a time into a frame. The first frame tells it, with the
// encoder's header frame when the first frame is one: every frame of a
// stream has the first one's version, layer and sampling rate.
struct FrameClock {
    int sampleRate = 0;
    int samplesPerFrame = 0;
    int64_t playerSkip = 0;       // D: the decoder samples a gapless player skips
    int64_t firstAudioFrame = 0;  // 1 behind a header frame

    // The decoder sample a gapless player plays at seconds +
    // attoseconds·1e-18: floor(t·rate) + playerSkip, saturated far past any file.
    int64_t playerSample(int64_t seconds, uint64_t attoseconds) const;
    // The index of the audio frame that holds decoder sample s (never the
    // header frame), however far past the end it lies.
    int64_t frameHolding(int64_t s) const;
};

// The clock of a stream whose first frame has the header first and is the
// header frame header (nothing when it is an audio frame).
FrameClock clockOf(const FrameHeader& first, const std::optional<MetadataFrame>& header);

struct StreamResult;

class Stream {
  public:
    // Every frame, header frame included, in file order.
    int64_t frameCount() const { return static_cast<int64_t>(m_frames.size()); }
    uint64_t offset(int64_t i) const { return m_frames[static_cast<size_t>(i)] >> kSizeBits; }
    int64_t position(int64_t i) const { return static_cast<int64_t>(offset(i)) + 1; }
    int size(int64_t i) const {
        return static_cast<int>(m_frames[static_cast<size_t>(i)] & kSizeMask);
    }

    // The audio frames: indexes firstAudioFrame() .. frameCount() - 1.
    bool hasHeaderFrame() const { return m_header.has_value(); }
    int64_t firstAudioFrame() const { return hasHeaderFrame() ? 1 : 0; }
    int64_t audioFrames() const { return frameCount() - firstAudioFrame(); }
    // Bytes from the first audio frame's first byte to the last one's last.
    int64_t audioBytes() const { return m_audioBytes; }
    // One past the last frame's last byte.
    uint64_t framesEnd() const { return m_framesEnd; }

    // The format, from the first audio frame's header.
    const FrameHeader& format() const { return m_format; }
    MpegVersion version() const { return m_format.version; }
    int layer() const { return m_format.layer; }
    int sampleRate() const { return m_format.sampleRate; }
    int channels() const { return m_format.mono ? 1 : 2; }
    int channelMode() const { return m_channelMode; }  // 0 stereo, 1 joint, 2 dual, 3 mono
    int samplesPerFrame() const { return m_format.samples; }
    // True when the audio frames' bitrates differ, or a Xing header says so.
    bool vbr() const { return m_vbr; }
    // The bitrate of every audio frame when they share one, else the audio
    // bytes over the untrimmed duration, rounded.
    int bitrateKbps() const;
    double averageBitrateKbps() const;

    // The encoder's header frame (Xing, Info, VBRI) when the first frame is one.
    const std::optional<MetadataFrame>& headerFrame() const { return m_header; }
    // The encoder tag (LAME, Lavc, ...) behind a Xing/Info header.
    bool hasEncoderTag() const { return m_header && m_header->tag; }
    int encoderDelay() const { return hasEncoderTag() ? m_header->tag->encoderDelay : 0; }
    int encoderPadding() const { return hasEncoderTag() ? m_header->tag->encoderPadding : 0; }
    // D: the decoder samples a gapless player skips at the start.
    int64_t playerSkip() const { return hasEncoderTag() ? encoderDelay() + kDecoderDelay : 0; }
    // What a gapless player plays: audioFrames·spf - delay - padding samples
    // (never below 0).
    int64_t gaplessSamples() const;
    double durationSeconds() const;

    // The stream's clock; its playerSample() and frameHolding() as below.
    FrameClock clock() const { return clockOf(m_format, m_header); }
    // The decoder sample a gapless player plays at seconds + attoseconds·1e-18:
    // floor(t·rate) + playerSkip(), saturated far past any file.
    int64_t playerSample(int64_t seconds, uint64_t attoseconds) const {
        return clock().playerSample(seconds, attoseconds);
    }
    // The index of the audio frame that holds decoder sample s (never the
    // header frame); frameCount() when s lies past the last frame.
    int64_t frameHoldingSample(int64_t s) const;
    // The frame that holds what a gapless player plays at that time:
    // frameHoldingSample(playerSample(seconds, attoseconds)).
    int64_t frameAtTime(int64_t seconds, uint64_t attoseconds) const {
        return frameHoldingSample(playerSample(seconds, attoseconds));
    }

    const StreamTags& tags() const { return m_tags; }
    int64_t fileSize() const { return m_fileSize; }
    // Bytes between the frames that started no frame of the stream's kind.
    int64_t skippedBytes() const { return m_skipped; }
    // True when the last frame was cut off by the end of the file (or by the
    // trailing tags) and so left out.
    bool lastFrameCutOff() const { return m_cutOff; }

  private:
    friend class StreamBuilder;
    friend StreamResult readStream(analysis::ByteReader& reader, const ScanHooks& hooks);
    // An entry: the offset in the upper 52 bits, the frame's length (at most
    // 2881 bytes: MPEG-2.5 Layer II, 160 kb/s at 8 kHz, padded) in the lower 12.
    static constexpr int kSizeBits = 12;
    static constexpr uint64_t kSizeMask = (uint64_t{1} << kSizeBits) - 1;

    std::vector<uint64_t> m_frames;
    uint64_t m_framesEnd = 0;
    int64_t m_audioBytes = 0;
    FrameHeader m_format;
    int m_channelMode = 0;
    bool m_vbr = false;
    bool m_sharedBitrate = true;
    std::optional<MetadataFrame> m_header;
    StreamTags m_tags;
    int64_t m_fileSize = 0;
    int64_t m_skipped = 0;
    bool m_cutOff = false;
};

struct StreamResult {
    std::optional<Stream> stream;
    StreamError error;  // when there is no stream
};

// Reads the stream model of the file behind reader.
StreamResult readStream(analysis::ByteReader& reader, const ScanHooks& hooks = {});
// Opens path and reads its stream model.
StreamResult readStream(const std::string& path,
                        analysis::FileSystem& fs = analysis::realFileSystem(),
                        const ScanHooks& hooks = {});

// The trailing tag that ends right before end (1-based, one past its last
// byte) and leaves more than four bytes after floor, or nothing. readOk
// turns false on a read error.
std::optional<TrailingTag> trailingTagBefore(analysis::ByteReader& reader, int64_t floor,
                                             int64_t end, bool& readOk);

}  // namespace splicora::stream
