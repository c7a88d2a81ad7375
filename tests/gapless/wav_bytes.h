// Plain 16-bit PCM WAV files written byte by byte, for the tests to edit and
// to break on purpose.
#pragma once

#include <cstdint>
#include <string>

namespace splicora::testing {

// The 44-byte header of a plain 16-bit PCM WAV file of sampleFrames frames.
inline std::string wavHeader(int sampleRate, int channels, int64_t sampleFrames) {
    const auto put = [](std::string& s, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
    };
    const uint32_t blockAlign = uint32_t(channels) * 2;
    const uint32_t dataBytes = uint32_t(sampleFrames * blockAlign);
    std::string s = "RIFF";
    put(s, 36 + dataBytes, 4);
    s += "WAVEfmt ";
    put(s, 16, 4);
    put(s, 1, 2);  // integer PCM
    put(s, uint32_t(channels), 2);
    put(s, uint32_t(sampleRate), 4);
    put(s, uint32_t(sampleRate) * blockAlign, 4);
    put(s, blockAlign, 2);
    put(s, 16, 2);
    s += "data";
    put(s, dataBytes, 4);
    return s;
}

}  // namespace splicora::testing
