// Helpers for the cut-and-splice tests: a temporary folder, whole-file reads
// and writes, a log that records its lines, hand-built MPEG sources, and the
// log lines of a full replacement.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "crc32.h"
#include "cutsplice.h"
#include "recording_log.h"

namespace splicora::testing {

using Bytes = std::string;

// Names of everything in the folder.
inline std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        out.insert(e.path().filename().string());
    return out;
}

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "splicora-cs-XXXXXX").string();
        m_path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    std::set<std::string> names() const { return namesIn(m_path); }

private:
    std::string m_path;
};

inline Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// One frame: the four header bytes, then a body of size - 4 bytes that tells
// frames apart (its bytes count up from seed). The body's first four bytes are
// zero, so a Layer III frame's main_data_begin is 0 (with or without CRC): it
// takes nothing from the frames before it, as at the start of a stream.
inline Bytes makeFrame(const Bytes& header, size_t size, uint8_t seed) {
    Bytes f = header;
    for (size_t i = 4; i < size; ++i)
        f += static_cast<char>(i < 8 ? 0 : static_cast<uint8_t>(seed + i));
    return f;
}

// MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, joint stereo: 417 bytes a frame
// without padding.
inline const Bytes kL3Header("\xFF\xFB\x90\x44", 4);
constexpr int32_t kL3FrameLen = 417;
constexpr analysis::FrameKind kL3Kind{2, 44100};  // layer code 2: Layer III

struct Source {
    Bytes bytes;
    std::vector<int32_t> frameIndex;  // 1-based positions of the frames
};

// head bytes, count frames of kL3FrameLen, then tail bytes.
inline Source makeSource(const Bytes& head, int count, const Bytes& tail,
                         const Bytes& header = kL3Header) {
    Source s;
    s.bytes = head;
    for (int k = 0; k < count; ++k) {
        s.frameIndex.push_back(static_cast<int32_t>(s.bytes.size()) + 1);
        s.bytes += makeFrame(header, kL3FrameLen, static_cast<uint8_t>(k * 7));
    }
    s.bytes += tail;
    return s;
}

// The CRC-32 of the bytes, as a cut record keeps it.
inline uint32_t crcOf(const Bytes& b) {
    return cutsplice::crc32({reinterpret_cast<const uint8_t*>(b.data()), b.size()});
}

// The request the cut button makes for frames start..end of src at path,
// with the last-frame length of the hand-built frames.
inline cutsplice::ExtractRequest requestFor(const std::string& path, const Source& src,
                                            int32_t start, int32_t end, int check1 = 0,
                                            analysis::FrameKind kind = kL3Kind) {
    cutsplice::ExtractRequest r;
    r.sourcePath = path;
    r.startFrame = start;
    r.endFrame = end;
    r.startPos = src.frameIndex[start - 1];
    r.endPos = src.frameIndex[end - 1];
    r.lastFrameLen = kL3FrameLen;
    r.check1 = check1;
    r.frameKind = kind;
    return r;
}

// An ID3v1 tag: "TAG" and 125 bytes.
inline Bytes id3v1Tag() {
    Bytes t = "TAG";
    t += Bytes(30, 'T') + Bytes(30, 'A') + Bytes(30, 'L') + "2026" + Bytes(30, 'C');
    t += '\x0C';
    return t;
}

// A source of 12 frames behind 100 leading bytes, with an ID3v1 tag at the
// end, at dir/曲 名.mp3.
struct TaggedSource {
    TempDir dir;
    Source src = makeSource(Bytes(100, '\x11'), 12, id3v1Tag());
    std::string sourcePath = dir.file("曲 名.mp3");
    analysis::FrameKind kind = kL3Kind;  // as the analysis would find it
    TaggedSource() { writeFile(sourcePath, src.bytes); }

    cutsplice::ExtractRequest request(int32_t start, int32_t end, int check1 = 0) const {
        return requestFor(sourcePath, src, start, end, check1, kind);
    }
};

// The log of a replacement that copies head, edited cut and tail.
inline const std::vector<std::string> kFullSteps = {
    "置き換え処理 1/3 start", "置き換え処理 1/3 end", "置き換え処理 2/3 start",
    "置き換え処理 2/3  end",  "置き換え処理 3/3 start", "置き換え処理 3/3 end"};

// Bytes of s from position first to position last, both 1-based and included.
inline Bytes slice(const Bytes& s, int64_t first, int64_t last) {
    return s.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
}

}  // namespace splicora::testing
