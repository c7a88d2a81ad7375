#include "header.h"

#include <cmath>

namespace splicora::analysis {

namespace {

// Byte 1 must be all ones; byte 2 carries the rest of the sync word.
constexpr uint8_t kSyncByte1 = 0xFF;
constexpr uint8_t kSyncMask = 0xE0;        // byte 2: the last three sync bits
constexpr uint8_t kStrictSyncMask = 0xF0;  // byte 2: sync bits plus the high version bit

constexpr uint8_t kVersionMask = 0x18;      // byte 2: 0 = 2.5, 8 = reserved, 16 = 2, 24 = 1
constexpr uint8_t kLayerMask = 0x06;        // byte 2: 0 reserved, 2 = III, 4 = II, 6 = I
constexpr uint8_t kBitrateMask = 0xF0;      // byte 3: bitrate index << 4
constexpr uint8_t kSamplingMask = 0x0C;     // byte 3: sampling index << 2
constexpr uint8_t kPaddingMask = 0x02;      // byte 3
constexpr uint8_t kChannelModeMask = 0xC0;  // byte 4: channel mode << 6

// Base sampling rates by sampling index (index 3 is reserved).
static constexpr int kBaseRates[3] = {44100, 48000, 32000};

static constexpr std::string_view kChannelModeNames[4] = {"Stereo", "Joint stereo",
                                                          "Dual channel", "Mono"};

// kb/s by bitrate index (rows 1..14) and table column:
// 0 = V1 L1, 1 = V1 L2, 2 = V1 L3, 3 = V2/2.5 L1, 4 = V2/2.5 L2 and L3.
// Row 0 is "free" and row 15 "bad" in every column.
static constexpr int kBitrates[16][5] = {
    {0, 0, 0, 0, 0},
    {32, 32, 32, 32, 8},
    {64, 48, 40, 48, 16},
    {96, 56, 48, 56, 24},
    {128, 64, 56, 64, 32},
    {160, 80, 64, 80, 40},
    {192, 96, 80, 96, 48},
    {224, 112, 96, 112, 56},
    {256, 128, 112, 128, 64},
    {288, 160, 128, 144, 80},
    {320, 192, 160, 160, 96},
    {352, 224, 192, 176, 112},
    {384, 256, 224, 192, 128},
    {416, 320, 256, 224, 144},
    {448, 384, 320, 256, 160},
    {0, 0, 0, 0, 0},
};

}  // namespace

bool isFrameStart(const HeaderBytes& h) {
    return h[0] == kSyncByte1 && (h[1] & kSyncMask) == kSyncMask;
}

bool isStrictFrameStart(const HeaderBytes& h) {
    return h[0] == kSyncByte1 && (h[1] & kStrictSyncMask) == kStrictSyncMask;
}

bool paddingBit(const HeaderBytes& h) { return (h[2] & kPaddingMask) != 0; }

HeaderFields decodeHeader(const HeaderBytes& h) {
    HeaderFields f;
    f.versionCode = h[1] & kVersionMask;
    f.layerCode = h[1] & kLayerMask;
    f.bitrateIndex = (h[2] & kBitrateMask) / 16;
    f.samplingIndex = (h[2] & kSamplingMask) / 4;
    f.padding = paddingBit(h);
    f.channelModeIndex = (h[3] & kChannelModeMask) / 64;
    return f;
}

bool startsFrameOfKind(const HeaderBytes& h, const FrameKind& kind) {
    if (!isFrameStart(h)) return false;
    const HeaderFields f = decodeHeader(h);
    const std::optional<int> rate = samplingRate(f.samplingIndex, f.versionCode);
    return f.layerCode == kind.layerCode && rate && *rate == kind.samplingRate;
}

std::string_view versionName(int versionCode) {
    switch (versionCode) {
        case 0: return "Version 2.5";
        case 16: return "Version 2";
        case 24: return "Version 1";
        default: return "Reserved";
    }
}

std::string_view layerName(int layerCode) {
    switch (layerCode) {
        case 2: return "Layer III";
        case 4: return "Layer II";
        case 6: return "Layer I";
        default: return "Reserved";
    }
}

std::string_view channelModeName(int channelModeIndex) {
    return kChannelModeNames[channelModeIndex & 3];
}

std::optional<int> samplingRate(int samplingIndex, int versionCode) {
    if (samplingIndex < 0 || samplingIndex > 2) return std::nullopt;
    const int base = kBaseRates[samplingIndex];
    const std::string_view name = versionName(versionCode);
    if (name == "Version 2") return base / 2;
    if (name == "Version 2.5") return base / 4;  // a quarter of the base rate
    return base;
}

int tableColumn(int versionCode, int layerCode) {
    if (layerCode == 0) return 0;
    if (versionCode == 24) {
        if (layerCode == 6) return 0;
        if (layerCode == 4) return 1;
        return 2;
    }
    if (versionCode == 16 || versionCode == 0) return layerCode == 6 ? 3 : 4;
    return 0;  // reserved version
}

std::string BitrateCell::text() const { return isNumber() ? std::to_string(kbps) : std::string(word); }

BitrateCell bitrateCell(int column, int bitrateIndex) {
    BitrateCell c;
    if (bitrateIndex <= 0) {
        c.word = "free";
    } else if (bitrateIndex >= 15) {
        c.word = "bad";
    } else {
        c.kbps = kBitrates[bitrateIndex][column < 0 || column > 4 ? 0 : column];
    }
    return c;
}

int samplesPerFrame(int versionCode, int layerCode) {
    switch (layerCode) {
        case 6:  // Layer I
            return 384;
        case 4:  // Layer II
            return 1152;
        case 2:  // Layer III
            return versionCode == 24 ? 1152 : 576;
        default:
            return 0;
    }
}

int16_t bytesPerFrame(int kbps, int rate) {
    const double v = static_cast<double>(144LL * kbps * 1000) / rate;
    return static_cast<int16_t>(static_cast<int32_t>(std::trunc(v)) + 1);
}

int32_t frameLength(int16_t bpf, bool padding) { return padding ? bpf : bpf - 1; }

int32_t scanFrameStep(const HeaderFields& first, int kbps, int rate, int16_t bpf, bool padding) {
    if (first.layerCode == 6) {
        // Layer I: 4-byte slots; padding adds one slot.
        const double slots = std::trunc(static_cast<double>(12LL * kbps * 1000) / rate);
        return (static_cast<int32_t>(slots) + (padding ? 1 : 0)) * 4;
    }
    if ((first.versionCode == 16 || first.versionCode == 0) && first.layerCode == 2) {
        // MPEG-2/2.5 Layer III: 576 samples per frame, half the MPEG-1 size.
        const double bytes = std::trunc(static_cast<double>(72LL * kbps * 1000) / rate);
        return static_cast<int32_t>(bytes) + (padding ? 1 : 0);
    }
    return frameLength(bpf, padding);
}

int32_t wholeSeconds(int64_t bytes, int kbps) {
    const double v = (static_cast<double>(bytes) / (static_cast<double>(kbps) * 1000.0)) * 8.0;
    return static_cast<int32_t>(std::trunc(v));
}

std::string minuteSecondText(int32_t seconds) {
    return std::to_string(seconds / 60) + "分" + std::to_string(seconds % 60) + "秒";
}

}  // namespace splicora::analysis
