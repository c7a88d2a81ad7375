// Test signals as real encoder output: ffmpeg makes the samples, lame
// encodes them at 128 kb/s. Shared by the overview's and the player strip's
// tests.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace splicora::testing {

// A 44.1 kHz stereo tone at half of full scale (-6.02 dBFS) with 5 s of
// digital silence from 3 s to 8 s; 11 s in all.
inline constexpr double kGapToneDb = -6.02;
inline constexpr double kGapStart = 3.0;
inline constexpr double kGapEnd = 8.0;
inline const std::string kGapSignal =
    "aevalsrc=if(between(t\\,3\\,8)\\,0\\,0.5*sin(2*PI*440*t))"
    "|if(between(t\\,3\\,8)\\,0\\,0.5*sin(2*PI*440*t)):s=44100:d=11";
// Where the decoded timeline puts the input's sample 0: the Info frame (one
// frame of silence) and lame's encoder delay of 576 + 529 samples.
inline constexpr int kLameLead = 1152 + 576 + 529;

// A 30 s 440 Hz tone at -6 dB, and 30 s of pink noise, independent in the
// two channels.
inline const std::string kToneSignal =
    "aevalsrc=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t):s=44100:d=30";
inline const std::string kPinkSignal =
    "anoisesrc=color=pink:amplitude=0.5:duration=30:seed=1[a];"
    "anoisesrc=color=pink:amplitude=0.5:duration=30:seed=2[b];[a][b]amerge=inputs=2";
// A 10 kHz tone, for what down-sampling loses.
inline const std::string kBrightSignal =
    "aevalsrc=0.5*sin(2*PI*10000*t)|0.5*sin(2*PI*10000*t):s=44100:d=30";

// Encodes the lavfi graph into path as 44.1 kHz stereo 128 kb/s MPEG-1
// Layer III. False when ffmpeg or lame failed.
inline bool makeMp3(const std::string& lavfi, const std::string& path) {
    const std::string cmd = "ffmpeg -nostdin -loglevel error -y -filter_complex '" + lavfi +
                            "' -ar 44100 -ac 2 -f wav - | lame --quiet --noreplaygain -b 128 - '" +
                            path + "'";
    return std::system(cmd.c_str()) == 0 && std::filesystem::file_size(path) > 0;
}

// A unique empty folder under the system's temporary folder, removed with
// everything in it at the end of the test.
class ScratchDir {
  public:
    explicit ScratchDir(const std::string& prefix) {
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(tmpl.data())) m_path = tmpl;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string file(const std::string& name) const { return m_path + "/" + name; }

  private:
    std::string m_path;
};

}  // namespace splicora::testing
