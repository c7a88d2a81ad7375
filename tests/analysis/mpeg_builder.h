// Builds small MPEG audio files byte by byte for the tests: frames of a
// given header and length, leading bytes, tags and trailers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace splicora::testing {

using Bytes = std::vector<uint8_t>;

// One frame: the four header bytes, then filler bytes (0x55, never a sync
// byte) up to len bytes.
inline Bytes frame(uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, size_t len) {
    Bytes f(len, 0x55);
    const uint8_t h[4] = {b1, b2, b3, b4};
    for (size_t i = 0; i < 4 && i < len; ++i) f[i] = h[i];
    return f;
}

// count frames of MPEG-1 Layer III, 128 kb/s, 44100 Hz, joint stereo
// (header FF FB 90 64): 417 bytes each without padding.
inline Bytes l3Frames(size_t count) {
    Bytes out;
    for (size_t i = 0; i < count; ++i) {
        const Bytes f = frame(0xFF, 0xFB, 0x90, 0x64, 417);
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

inline void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A 128-byte ID3v1 tag.
inline Bytes id3v1() {
    Bytes t(128, 0x20);
    t[0] = 'T';
    t[1] = 'A';
    t[2] = 'G';
    return t;
}

inline Bytes le32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}

// A temporary folder removed with the object.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "splicora-test-XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string write(const std::string& name, const Bytes& data) const {
        const std::string p = file(name);
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                 static_cast<std::streamsize>(data.size()));
        return p;
    }
    const std::filesystem::path& path() const { return path_; }
    // Names of everything in the folder.
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path_))
            out.insert(e.path().filename().string());
        return out;
    }

private:
    std::filesystem::path path_;
};

inline Bytes readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace splicora::testing
