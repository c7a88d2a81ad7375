#include "stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame_scanner.h"
#include "header.h"
#include "texts.h"

namespace splicora::stream {

namespace {

// The text fields sit at the front of an ID3v2 tag; pictures, which can be
// large, usually behind them. Only this much of a tag is read for its fields.
constexpr int64_t kTagFieldsWindow = int64_t{1} << 18;
// Whole seconds past this are saturated in time arithmetic.
constexpr int64_t kMaxSeconds = int64_t{1} << 40;
constexpr int kFreeBitrateIndex = 0;
// The longest frame (MPEG-2.5 Layer II, 160 kb/s at 8 kHz, padded) and the
// shortest (MPEG-2 Layer III, 8 kb/s at 24 kHz) in bytes.
constexpr size_t kMaxFrameLength = 2881;
constexpr int64_t kMinFrameLength = 24;
constexpr int kReservedVersion = 8, kReservedLayer = 0, kReservedRate = 3;

StreamResult failure(StreamErrorCode code, std::string message) {
    StreamResult r;
    r.error = {code, std::move(message)};
    return r;
}

StreamResult failure(StreamErrorCode code, std::string_view message) {
    return failure(code, std::string(message));
}

// True when the four bytes are a frame header but for its bitrate: free format.
bool isFreeFormatHeader(const uint8_t* p) {
    const analysis::HeaderBytes h{p[0], p[1], p[2], p[3]};
    if (!analysis::isFrameStart(h)) return false;
    const analysis::HeaderFields f = analysis::decodeHeader(h);
    return f.versionCode != kReservedVersion && f.layerCode != kReservedLayer &&
           f.samplingIndex != kReservedRate && f.bitrateIndex == kFreeBitrateIndex;
}

// The first frame at or after offset begin (0-based) whose following frame is
// of its kind, or which ends exactly at end: a lone sync pattern in junk
// rarely passes. sawFreeFormat tells whether a free-format header was seen
// on the way (at begin, it is the stream's own).
struct FirstFrame {
    std::optional<int64_t> offset;
    bool freeFormatAtStart = false;
    bool sawFreeFormat = false;
    bool readFailed = false;
    bool stopped = false;
};

FirstFrame findFirstFrame(analysis::ByteReader& reader, int64_t begin, int64_t end,
                          const ScanHooks& hooks) {
    FirstFrame r;
    std::vector<uint8_t> chunk;
    for (int64_t at = begin; at + 4 <= end;) {
        if (hooks.stop && hooks.stop()) {
            r.stopped = true;
            return r;
        }
        const auto n = static_cast<size_t>(std::min<int64_t>(int64_t(kWalkChunkBytes) + 3, end - at));
        chunk.resize(n);
        if (!reader.read(at + 1, chunk.data(), n)) {
            r.readFailed = true;
            return r;
        }
        for (size_t i = 0; i + 4 <= n; ++i) {
            // Long runs without a sync byte (silence, junk) go at memchr's pace.
            const void* sync = std::memchr(&chunk[i], 0xFF, n - 3 - i);
            if (!sync) break;
            i = static_cast<size_t>(static_cast<const uint8_t*>(sync) - chunk.data());
            const int64_t offset = at + static_cast<int64_t>(i);
            if (isFreeFormatHeader(&chunk[i])) {
                r.sawFreeFormat = true;
                if (offset == begin) r.freeFormatAtStart = true;
                continue;
            }
            const auto h = parseFrameHeader(std::span<const uint8_t>(&chunk[i], 4));
            if (!h) continue;
            const int64_t next = offset + h->length;
            if (next > end) continue;
            if (next + 4 > end) {
                r.offset = offset;
                return r;
            }
            uint8_t following[4];
            if (!reader.read(next + 1, following, 4)) {
                r.readFailed = true;
                return r;
            }
            const auto h2 = parseFrameHeader(following);
            if (h2 && sameKind(*h, *h2)) {
                r.offset = offset;
                return r;
            }
        }
        at += static_cast<int64_t>(n) - 3;
    }
    return r;
}

bool readAt(analysis::ByteReader& reader, int64_t offset, size_t n, std::vector<uint8_t>& out) {
    out.resize(n);
    return reader.read(offset + 1, out.data(), n);
}

}  // namespace

// Fills a Stream from the scanner's report.
class StreamBuilder : public FrameScanner::Sink {
  public:
    StreamBuilder(Stream& s, const ScanHooks& hooks) : m_s(s), m_hooks(hooks) {}
    void frameStarts(int64_t offset, const FrameHeader& header) override {
        if (m_hooks.frame) m_hooks.frame(offset, header);
        m_s.m_frames.push_back((static_cast<uint64_t>(offset) << Stream::kSizeBits) |
                               static_cast<uint64_t>(header.length));
        // The first frame may be the header frame, whose bitrate is its own:
        // bitrates are compared from the second frame on, and the first one's
        // is checked once it is known to be audio.
        if (m_s.m_frames.size() == 2) m_secondBitrate = header.bitrateKbps;
        if (m_s.m_frames.size() > 2 && header.bitrateKbps != m_secondBitrate)
            m_s.m_sharedBitrate = false;
    }
    int secondBitrate() const { return m_secondBitrate; }

  private:
    Stream& m_s;
    const ScanHooks& m_hooks;
    int m_secondBitrate = 0;
};

bool StreamTags::hasId3v1() const {
    return std::any_of(trailing.begin(), trailing.end(),
                       [](const TrailingTag& t) { return t.kind == TrailingKind::Id3v1; });
}

TagFields StreamTags::merged() const {
    TagFields f = id3v2;
    if (f.title.empty()) f.title = id3v1.title;
    if (f.artist.empty()) f.artist = id3v1.artist;
    if (f.album.empty()) f.album = id3v1.album;
    if (f.track.empty()) f.track = id3v1.track;
    return f;
}

int Stream::bitrateKbps() const {
    if (m_sharedBitrate) return m_format.bitrateKbps;
    return static_cast<int>(std::lround(averageBitrateKbps()));
}

double Stream::averageBitrateKbps() const {
    const int64_t samples = audioFrames() * samplesPerFrame();
    if (samples <= 0 || sampleRate() <= 0) return 0;
    return double(m_audioBytes) * 8 * sampleRate() / double(samples) / 1000;
}

int64_t Stream::gaplessSamples() const {
    return std::max<int64_t>(0,
                             audioFrames() * samplesPerFrame() - encoderDelay() - encoderPadding());
}

double Stream::durationSeconds() const {
    return sampleRate() > 0 ? double(gaplessSamples()) / sampleRate() : 0;
}

FrameClock clockOf(const FrameHeader& first, const std::optional<MetadataFrame>& header) {
    FrameClock c;
    c.sampleRate = first.sampleRate;
    c.samplesPerFrame = first.samples;
    c.playerSkip = header && header->tag ? header->tag->encoderDelay + kDecoderDelay : 0;
    c.firstAudioFrame = header ? 1 : 0;
    return c;
}

int64_t FrameClock::playerSample(int64_t seconds, uint64_t attoseconds) const {
    using Wide = unsigned __int128;
    constexpr Wide kAtto = 1'000'000'000'000'000'000ull;
    const auto whole = static_cast<uint64_t>(std::clamp<int64_t>(seconds, 0, kMaxSeconds));
    const Wide samples =
        (Wide(whole) * kAtto + attoseconds) * static_cast<unsigned>(sampleRate) / kAtto;
    return static_cast<int64_t>(std::min<Wide>(samples, Wide(kMaxSeconds) * 1'000'000)) +
           playerSkip;
}

int64_t FrameClock::frameHolding(int64_t s) const {
    if (s < 0 || samplesPerFrame <= 0) return firstAudioFrame;
    return firstAudioFrame + s / samplesPerFrame;
}

int64_t Stream::frameHoldingSample(int64_t s) const {
    return std::min(clock().frameHolding(s), frameCount());
}

std::optional<TrailingTag> trailingTagBefore(analysis::ByteReader& reader, int64_t floor,
                                             int64_t end, bool& readOk) {
    if (end - floor <= 4) return std::nullopt;
    const int64_t window = std::min<int64_t>(static_cast<int64_t>(kTrailingWindow), end - floor);
    std::vector<uint8_t> tail(static_cast<size_t>(window));
    if (!reader.read(end - window, tail.data(), tail.size())) {
        readOk = false;
        return std::nullopt;
    }
    return trailingTag(tail, end - floor - 4);
}

StreamResult readStream(analysis::ByteReader& reader, const ScanHooks& hooks) {
    Stream s;
    s.m_fileSize = reader.size();
    std::vector<uint8_t> bytes;

    // A leading ID3v2 tag, and the text fields at its front.
    if (!readAt(reader, 0, analysis::kId3v2HeaderLength, bytes))
        return failure(StreamErrorCode::Read, texts::kReadFailed);
    int64_t begin = analysis::id3v2Length(bytes).value_or(0);
    if (begin >= s.m_fileSize) begin = 0;
    s.m_tags.id3v2Length = begin;
    if (begin > 0) {
        if (!readAt(reader, 0, static_cast<size_t>(std::min(begin, kTagFieldsWindow)), bytes))
            return failure(StreamErrorCode::Read, texts::kReadFailed);
        s.m_tags.id3v2 = id3v2Fields(bytes);
    }

    // Tags at the end, peeled from the last.
    bool ok = true;
    int64_t endPos = s.m_fileSize + 1;  // 1-based, one past the audio
    while (const auto tag = trailingTagBefore(reader, begin + 1, endPos, ok)) {
        s.m_tags.trailing.push_back(*tag);
        endPos -= tag->length;
        if (tag->kind == TrailingKind::Id3v1 && s.m_tags.id3v1.empty()) {
            if (!readAt(reader, endPos - 1, kId3v1Length, bytes)) ok = false;
            s.m_tags.id3v1 = id3v1Fields(bytes);
        }
    }
    if (!ok) return failure(StreamErrorCode::Read, texts::kReadFailed);
    const int64_t end = endPos - 1;  // 0-based, one past the audio

    const FirstFrame first = findFirstFrame(reader, begin, end, hooks);
    if (first.stopped) return failure(StreamErrorCode::Stopped, texts::kStopped);
    if (first.readFailed) return failure(StreamErrorCode::Read, texts::kReadFailed);
    if (first.freeFormatAtStart || (!first.offset && first.sawFreeFormat))
        return failure(StreamErrorCode::FreeFormat, texts::kFreeFormat);
    if (!first.offset) return failure(StreamErrorCode::NoFrames, texts::kNoFrames);

    // One entry per frame, allocated once where the count can be told in
    // advance: the Xing/Info frame count, or the count the first frame's
    // length gives (exact for CBR) when that is more. A count written before
    // the file was joined to another falls short, and a list that grows
    // step by step copies itself over fresh memory each time.
    if (!readAt(reader, *first.offset, kMaxFrameLength, bytes))
        return failure(StreamErrorCode::Read, texts::kReadFailed);
    if (const auto h = parseFrameHeader(bytes)) {
        bytes.resize(static_cast<size_t>(h->length));
        const auto meta = findMetadataFrame(bytes);
        const int64_t byLength = (end - *first.offset) / h->length + 1;
        const int64_t estimate =
            meta && meta->frames ? std::max(int64_t{*meta->frames} + 1, byLength) : byLength;
        s.m_frames.reserve(static_cast<size_t>(
            std::min(estimate, (end - *first.offset) / kMinFrameLength + 1)));
    }

    // Every frame from there on, by its own header.
    FrameScanner scanner({.lockKind = true});
    StreamBuilder builder(s, hooks);
    scanner.restart(*first.offset);
    // No larger than the audio: a short file takes no full chunk's memory.
    std::vector<uint8_t> chunk(
        static_cast<size_t>(std::min<int64_t>(int64_t(kWalkChunkBytes), end - *first.offset)));
    for (int64_t at = *first.offset; at < end;) {
        if (hooks.stop && hooks.stop()) return failure(StreamErrorCode::Stopped, texts::kStopped);
        const auto n = static_cast<size_t>(std::min<int64_t>(int64_t(kWalkChunkBytes), end - at));
        if (!reader.readExact(at + 1, chunk.data(), n))
            return failure(StreamErrorCode::Read, texts::kReadFailed);
        scanner.feed(std::span<const uint8_t>(chunk.data(), n), builder);
        if (hooks.bytes) hooks.bytes(at, std::span<const uint8_t>(chunk.data(), n));
        at += static_cast<int64_t>(n);
        if (hooks.progress) hooks.progress(at - *first.offset, end - *first.offset);
    }
    if (scanner.pendingBytes() > 0) {
        s.m_frames.pop_back();
        s.m_cutOff = true;
    }
    s.m_skipped = scanner.skippedBytes();
    if (s.m_frames.empty()) return failure(StreamErrorCode::NoFrames, texts::kNoFrames);
    s.m_framesEnd =
        s.offset(s.frameCount() - 1) + static_cast<uint64_t>(s.size(s.frameCount() - 1));

    // The encoder's header frame, when the first frame is one.
    if (!readAt(reader, static_cast<int64_t>(s.offset(0)), static_cast<size_t>(s.size(0)), bytes))
        return failure(StreamErrorCode::Read, texts::kReadFailed);
    s.m_header = findMetadataFrame(bytes);
    if (s.audioFrames() == 0) return failure(StreamErrorCode::NoFrames, texts::kNoFrames);

    // The format, from the first audio frame.
    const int64_t firstAudio = s.firstAudioFrame();
    if (!readAt(reader, static_cast<int64_t>(s.offset(firstAudio)), 4, bytes))
        return failure(StreamErrorCode::Read, texts::kReadFailed);
    const auto format = parseFrameHeader(bytes);
    if (!format) return failure(StreamErrorCode::Read, texts::kReadFailed);
    s.m_format = *format;
    s.m_channelMode = bytes[3] >> 6;  // byte 4, bits 7-6
    if (!s.hasHeaderFrame() && s.audioFrames() > 1 &&
        format->bitrateKbps != builder.secondBitrate())
        s.m_sharedBitrate = false;
    s.m_vbr = !s.m_sharedBitrate || (s.m_header && s.m_header->kind == MetadataKind::Xing);
    for (int64_t i = firstAudio; i < s.frameCount(); ++i) s.m_audioBytes += s.size(i);
    StreamResult r;
    r.stream = std::move(s);
    return r;
}

StreamResult readStream(const std::string& path, analysis::FileSystem& fs, const ScanHooks& hooks) {
    analysis::OpenError err;
    const auto reader = fs.openReader(path, err);
    if (!reader)
        return failure(StreamErrorCode::Open,
                       std::string(texts::kOpenFailed) + err.message + std::string(texts::kClose));
    return readStream(*reader, hooks);
}

}  // namespace splicora::stream
