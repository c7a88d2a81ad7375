// What the benchmark programs share: a large test file of MPEG-1 Layer III
// frames written in chunks, the process's peak memory and wall times.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <cstdlib>
#include <vector>

namespace splicora::bench {

// Writes bytes of 128 kb/s 44.1 kHz joint-stereo frames (header FF FB 90 64,
// 417 bytes, no padding) to path, in chunks so memory stays small.
inline bool makeFrameFile(const std::string& path, int64_t bytes) {
    std::vector<char> frame(417, 0x55);
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = '\x90';
    frame[3] = '\x64';
    std::vector<char> chunk;
    for (int i = 0; i < 2400; ++i) chunk.insert(chunk.end(), frame.begin(), frame.end());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int64_t left = bytes; left > 0 && out;) {
        const auto n = std::min<int64_t>(left, static_cast<int64_t>(chunk.size()));
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
    return static_cast<bool>(out);
}

// Peak resident memory of this process (VmHWM) in KiB, or -1.
inline long peakKiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// Starts the peak resident memory (VmHWM) afresh from what is resident now.
inline void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

inline double seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Runs a shell command and returns its wall time, or -1 when it failed.
inline double timed(const std::string& command) {
    const auto t = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    return seconds(t);
}

// Makes path, an MPEG-1 Layer III file of `minutes` minutes at 128 kb/s
// joint stereo: a minute of music-like sound from ffmpeg, looped and encoded
// once by lame (a minute or two for an hour). path's folder must exist.
inline bool makeMusicFile(const std::string& path, int minutes) {
    const std::string minute = path + ".minute.wav";
    const std::string make =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i "
        "\"aevalsrc=0.12*sin(2*PI*220*t)+0.08*sin(2*PI*277.18*t)+0.25*(2*random(0)-1)*exp(-40*"
        "mod(t\\,0.375))+0.03*(2*random(1)-1)|0.1*sin(2*PI*293.66*t)+0.2*(2*random(2)-1)*exp(-40*"
        "mod(t\\,0.375))+0.03*(2*random(3)-1):s=44100:d=60\" '" +
        minute + "' && ffmpeg -nostdin -loglevel error -stream_loop " + std::to_string(minutes - 1) +
        " -i '" + minute + "' -f wav - | lame --quiet -b 128 - '" + path + "'";
    const bool made = std::system(make.c_str()) == 0;
    std::remove(minute.c_str());
    return made;
}

}  // namespace splicora::bench
