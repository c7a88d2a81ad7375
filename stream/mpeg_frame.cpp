/*
 * Turns four header bytes into a FrameHeader: the analysis helpers decode the fields, reserved
 * version, layer or rate and an unusable bitrate are rejected, then length, samples and Layer III
 * side-information size are derived. FrameHeaderMemo puts a four-entry ring of recent results,
 * keyed by the bytes, in front of parseFrameHeader.
 */
#include "mpeg_frame.h"

#include "header.h"

namespace splicora::stream {

namespace {

constexpr uint8_t kProtectionMask = 0x01;  // byte 2: 0 = a CRC follows the header
constexpr int kVersion1 = 24, kVersion2 = 16, kVersion25 = 0;  // byte 2 & 0x18
constexpr int kLayerI = 6, kLayerII = 4, kLayerIII = 2;        // byte 2 & 0x06
constexpr int kMonoMode = 3;

}  // namespace

std::optional<FrameHeader> parseFrameHeader(std::span<const uint8_t> bytes) {
    if (bytes.size() < 4) return std::nullopt;
    const analysis::HeaderBytes h{bytes[0], bytes[1], bytes[2], bytes[3]};
    if (!analysis::isFrameStart(h)) return std::nullopt;
    const analysis::HeaderFields f = analysis::decodeHeader(h);
    FrameHeader out;
    switch (f.versionCode) {
        case kVersion1:
            out.version = MpegVersion::V1;
            break;
        case kVersion2:
            out.version = MpegVersion::V2;
            break;
        case kVersion25:
            out.version = MpegVersion::V25;
            break;
        default:
            return std::nullopt;
    }
    switch (f.layerCode) {
        case kLayerI:
            out.layer = 1;
            break;
        case kLayerII:
            out.layer = 2;
            break;
        case kLayerIII:
            out.layer = 3;
            break;
        default:
            return std::nullopt;
    }
    const std::optional<int> rate = analysis::samplingRate(f.samplingIndex, f.versionCode);
    const analysis::BitrateCell cell =
        analysis::bitrateCell(analysis::tableColumn(f.versionCode, f.layerCode), f.bitrateIndex);
    // A zero bitrate gives the length formulas no size to work from, so such a header is rejected,
    // like a missing rate or a table cell that holds no number.
    if (!rate || !cell.isNumber() || cell.kbps == 0) return std::nullopt;

    out.hasCrc = (bytes[1] & kProtectionMask) == 0;
    out.bitrateKbps = cell.kbps;
    out.sampleRate = *rate;
    out.padding = f.padding;
    out.mono = f.channelModeIndex == kMonoMode;
    const int64_t bitsPerSecond = int64_t{cell.kbps} * 1000;
    const bool v1 = out.version == MpegVersion::V1;
    out.samples = analysis::samplesPerFrame(f.versionCode, f.layerCode);
    if (out.layer == 1) {
        out.length = static_cast<int>((12 * bitsPerSecond / *rate + (f.padding ? 1 : 0)) * 4);
    } else if (out.layer == 2 || v1) {
        out.length = static_cast<int>(144 * bitsPerSecond / *rate + (f.padding ? 1 : 0));
    } else {
        // MPEG-2 and 2.5 Layer III frames carry half as many samples, so 72 takes the place of
        // 144.
        out.length = static_cast<int>(72 * bitsPerSecond / *rate + (f.padding ? 1 : 0));
    }
    if (out.layer == 3) out.sideInfoLength = v1 ? (out.mono ? 17 : 32) : (out.mono ? 9 : 17);
    return out;
}

std::optional<FrameHeader> FrameHeaderMemo::parse(std::span<const uint8_t> bytes) {
    if (bytes.size() < 4) return std::nullopt;
    const uint32_t key = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) |
                         (uint32_t{bytes[2]} << 8) | bytes[3];
    // Four zero bytes are no header, whatever an empty entry holds.
    if (key == 0) return std::nullopt;
    // A hit returns the stored header without decoding anything.
    for (int i = 0; i < kEntries; ++i)
        if (m_keys[i] == key) return m_headers[i];
    const auto h = parseFrameHeader(bytes);
    // Failed parses are never stored, so bytes that are no header are decoded again on every call.
    if (h) {
        m_keys[m_next] = key;
        m_headers[m_next] = *h;
        // New headers overwrite entries in turn, so the oldest insertion is replaced whether or
        // not it was hit since.
        m_next = (m_next + 1) % kEntries;
    }
    return h;
}

}  // namespace splicora::stream
