/*
 * Writes the fixed header of a 16-bit PCM WAV file and finds the format and sample data of a WAV
 * file being read. readWavFormat checks the 12-byte RIFF/WAVE head, then steps from one chunk
 * header to the next, keeping the fields of a fmt chunk and stopping at the data chunk. A data
 * chunk counts only when a fmt chunk came before it. Positions are 1-based, as the reader takes
 * them.
 */
#include "wav_file.h"

#include <algorithm>
#include <cstring>

#include "texts.h"

namespace splicora::gapless {

namespace {

constexpr int kFormatPcm = 1;
constexpr int kFormatExtensible = 0xFFFE;
constexpr int64_t kMaxChunkWalk = 4096;  // chunks before the data chunk, at most

// Appends the low bytes of v, least significant first.
void putLe(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

// Folds from the highest byte down, so the bytes 0x10, 0x00 give 16.
uint32_t le(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

std::string wavHeader(int sampleRate, int channels, int64_t sampleFrames) {
    // Two bytes per sample per channel. For 2 channels at 44100 Hz this gives a block of 4 and a
    // byte rate of 176400.
    const uint32_t blockAlign = uint32_t(channels) * 2;
    const uint32_t dataBytes = uint32_t(sampleFrames * blockAlign);
    std::string s = "RIFF";
    // The RIFF size counts everything after its own 8 bytes: the 36 header bytes that follow, plus
    // the data.
    putLe(s, 36 + dataBytes, 4);
    s += "WAVEfmt ";
    putLe(s, 16, 4);
    putLe(s, kFormatPcm, 2);
    putLe(s, uint32_t(channels), 2);
    putLe(s, uint32_t(sampleRate), 4);
    putLe(s, uint32_t(sampleRate) * blockAlign, 4);
    putLe(s, blockAlign, 2);
    putLe(s, 16, 2);
    s += "data";
    putLe(s, dataBytes, 4);
    return s;
}

std::optional<WavFormat> readWavFormat(analysis::ByteReader& reader, std::string* error) {
    uint8_t head[12];
    if (reader.size() < 12 || !reader.read(1, head, sizeof head) ||
        std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) {
        *error = std::string(texts::kNotWav);
        return std::nullopt;
    }
    WavFormat f;
    bool haveFormat = false;
    int64_t pos = 13;  // first chunk header, 1-based
    // The walk stops after kMaxChunkWalk chunks, or when the 8 bytes of another chunk header no
    // longer fit before the end.
    for (int64_t i = 0; i < kMaxChunkWalk && pos + 8 <= reader.size() + 1; ++i) {
        uint8_t ch[8];
        if (!reader.read(pos, ch, 8)) break;
        const int64_t size = le(ch + 4, 4);
        if (std::memcmp(ch, "fmt ", 4) == 0 && size >= 16) {
            uint8_t fmt[40] = {};
            // At most 40 bytes are read, enough to reach the extensible sub-format. A shorter
            // chunk leaves the rest zero.
            if (!reader.read(pos + 8, fmt, size_t(std::min<int64_t>(size, 40)))) break;
            int tag = int(le(fmt, 2));
            // WAVE_FORMAT_EXTENSIBLE names the real format in its sub-format GUID.
            if (tag == kFormatExtensible && size >= 40) tag = int(le(fmt + 24, 2));
            f.pcm = tag == kFormatPcm;
            f.channels = int(le(fmt + 2, 2));
            f.sampleRate = int(le(fmt + 4, 4));
            f.bitsPerSample = int(le(fmt + 14, 2));
            haveFormat = true;
        } else if (std::memcmp(ch, "data", 4) == 0) {
            // A data chunk before any fmt chunk ends the walk as a failure.
            if (!haveFormat) break;
            f.dataPosition = pos + 8;
            const int64_t present = std::min(size, reader.size() - (pos + 8) + 1);
            const int64_t frameBytes = int64_t(f.channels) * (f.bitsPerSample / 8);
            // Bytes after the last whole frame are dropped. A zero frame size (no channels, or
            // under 8 bits) gives 0 frames.
            f.sampleFrames = frameBytes > 0 ? present / frameBytes : 0;
            return f;
        }
        // Chunks are padded to an even length, so a chunk of size 17 puts the next header 26 bytes
        // on.
        pos += 8 + size + (size & 1);
    }
    *error = std::string(texts::kNotWav);
    return std::nullopt;
}

}  // namespace splicora::gapless
