/*
 * Fills a JSON object with what the stream model reads from one file: the format, the frame count,
 * the duration, the encoder delay and padding, the first frame's offset, and a nested object of
 * the merged tags. The keys are the same whether or not stream::readStream succeeds. On failure
 * every value is null and tags is an empty object, so a script sees one shape for every file.
 */
#include "stream_fields.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "stream.h"

namespace splicora::cli {

namespace {

// The entries follow the two-bit channel mode field of an MPEG frame header: 00 stereo, 01 joint
// stereo, 10 dual channel, 11 mono.
constexpr std::array<std::string_view, 4> kChannelModes{"stereo", "joint_stereo", "dual_channel",
                                                        "mono"};

// Gives the version as the number a reader writes. The empty string after the switch is reached
// only for a value outside the three enumerators.
std::string_view versionText(stream::MpegVersion v) {
    switch (v) {
        case stream::MpegVersion::V1:
            return "1";
        case stream::MpegVersion::V2:
            return "2";
        case stream::MpegVersion::V25:
            return "2.5";
    }
    return "";
}

// Seconds to the microsecond: well inside one sample at any MPEG rate.
std::string secondsJson(double seconds) {
    char buf[32];
    // "%.6f" always writes six decimals, so 83.5 becomes "83.500000". The caller passes this text
    // through addJson as a bare JSON number, not a quoted string.
    std::snprintf(buf, sizeof buf, "%.6f", seconds);
    return buf;
}

}  // namespace

void addStreamFields(JsonObject& o, const std::string& path) {
    const stream::StreamResult r = stream::readStream(path);
    // Each key of the success path is written here as null, so the two paths give objects with the
    // same keys.
    if (!r.stream) {
        for (const char* key : {"version", "layer", "bitrate_kbps", "vbr", "sample_rate",
                                "channels", "channel_mode", "audio_frames", "duration_seconds",
                                "encoder_delay", "encoder_padding", "first_frame_offset"})
            o.addNull(key);
        o.addJson("tags", "{}");
        return;
    }
    const stream::Stream& s = *r.stream;
    const stream::TagFields t = s.tags().merged();
    JsonObject tags;
    // Only non-empty tag fields get a key, so a file without tags yields "tags": {} just as a
    // failed read does.
    if (!t.title.empty()) tags.add("title", t.title);
    if (!t.artist.empty()) tags.add("artist", t.artist);
    if (!t.album.empty()) tags.add("album", t.album);
    if (!t.track.empty()) tags.add("track", t.track);
    o.add("version", versionText(s.version()))
        .add("layer", int64_t{s.layer()})
        .add("bitrate_kbps", int64_t{s.bitrateKbps()})
        .add("vbr", s.vbr())
        .add("sample_rate", int64_t{s.sampleRate()})
        .add("channels", int64_t{s.channels()})
        .add("channel_mode", kChannelModes[size_t(s.channelMode() & 3)])
        .add("audio_frames", s.audioFrames())
        .addJson("duration_seconds", secondsJson(s.durationSeconds()))
        .add("encoder_delay", int64_t{s.encoderDelay()})
        .add("encoder_padding", int64_t{s.encoderPadding()})
        .add("first_frame_offset", static_cast<int64_t>(s.offset(0)))
        .addJson("tags", tags.str());
}

}  // namespace splicora::cli
