// The four-byte MPEG audio frame header: the two frame-start tests, the
// fields, the name and rate tables, the bitrate table and the formulas that
// the analysis derives from them. Pure functions over four bytes; nothing here
// reads a file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace splicora::analysis {

using HeaderBytes = std::array<uint8_t, 4>;  // header bytes 1..4 are [0]..[3]

// Byte 1 is 0xFF and byte 2 & 0xE0 is 0xE0.
bool isFrameStart(const HeaderBytes& h);
// Byte 1 is 0xFF and byte 2 & 0xF0 is 0xF0: turns away version codes 0 and 8.
bool isStrictFrameStart(const HeaderBytes& h);

struct HeaderFields {
    int versionCode = 0;      // byte 2 & 0x18, unshifted: 0, 8, 16, 24
    int layerCode = 0;        // byte 2 & 0x06, unshifted: 0, 2, 4, 6
    int bitrateIndex = 0;     // (byte 3 & 0xF0) / 16
    int samplingIndex = 0;    // (byte 3 & 0x0C) / 4
    bool padding = false;     // byte 3 & 0x02
    int channelModeIndex = 0; // (byte 4 & 0xC0) / 64
};

HeaderFields decodeHeader(const HeaderBytes& h);
bool paddingBit(const HeaderBytes& h);

// The kind of frame an analysed file holds, taken from its first frame: the
// layer code and the sampling rate in Hz (0 when unknown).
struct FrameKind {
    int layerCode = 0;
    int samplingRate = 0;
};
// True when the bytes pass the frame-start test and carry that layer and
// sampling rate. The channel mode may differ: streams switch between stereo
// and joint stereo from frame to frame.
bool startsFrameOfKind(const HeaderBytes& h, const FrameKind& kind);

std::string_view versionName(int versionCode);
std::string_view layerName(int layerCode);
std::string_view channelModeName(int channelModeIndex);

// Hz, or nothing for the reserved sampling index 3. "Version 2" halves the
// base rate, "Version 2.5" quarters it.
std::optional<int> samplingRate(int samplingIndex, int versionCode);
// Samples per channel in one frame: Layer I 384, Layer II 1152, Layer III
// 1152 in MPEG-1 and 576 in MPEG-2 and 2.5; 0 for the reserved layer code.
int samplesPerFrame(int versionCode, int layerCode);
// Column 0..4 of the bitrate table for a version/layer pair.
int tableColumn(int versionCode, int layerCode);

// A cell of the bitrate table: kb/s, or the word "free" (row 0) / "bad" (row 15).
struct BitrateCell {
    int kbps = 0;           // 0 for the two words
    std::string_view word;  // "free", "bad" or empty
    bool isNumber() const { return word.empty(); }
    std::string text() const;  // the cell as printed: the number or the word
};
BitrateCell bitrateCell(int column, int bitrateIndex);

// Whole part of 144 * k * 1000 / r, plus 1, as a 16-bit value.
int16_t bytesPerFrame(int kbps, int rate);
// bytes_per_frame with padding, bytes_per_frame - 1 without.
int32_t frameLength(int16_t bytesPerFrame, bool padding);
// The step from one frame to the next in the scan. MPEG-1/2/2.5 Layer II and
// MPEG-1 Layer III use the 144 rule above; Layer I frames are 4-byte slots of
// 12 * k * 1000 / r, and MPEG-2/2.5 Layer III frames hold 72 * k * 1000 / r.
int32_t scanFrameStep(const HeaderFields& first, int kbps, int rate, int16_t bytesPerFrame,
                      bool padding);
// Whole part of (n / (k * 1000)) * 8, in double precision, division first.
int32_t wholeSeconds(int64_t bytes, int kbps);
// minutes "分" seconds "秒" of a whole-second count.
std::string minuteSecondText(int32_t seconds);

}  // namespace splicora::analysis
