// Helpers for the tests of editor metadata and write-back seams: byte views
// of test strings, the seam fixtures' paths and their test fixture, and real
// files taken apart frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor_tags.h"
#include "mpeg_frame.h"
#include "test_util.h"

namespace splicora::testing {

inline std::span<const uint8_t> bytesOf(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}
inline std::span<uint8_t> bytesOf(Bytes& s) {
    return {reinterpret_cast<uint8_t*>(s.data()), s.size()};
}

// A file of the seam fixtures (made in the "seams" folder of the real-file
// fixtures), or of the real-file fixtures themselves when named "real/…".
inline std::string fixture(const std::string& name) {
    const char* dir = std::getenv("SPLICORA_FIXTURE_DIR");
    if (!dir) return {};
    return name.starts_with("real/") ? std::string(dir) + "/" + name.substr(5)
                                     : std::string(dir) + "/seams/" + name;
}

// Tests on the seam fixtures, skipped when their folder is not set.
class SeamFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("SPLICORA_FIXTURE_DIR")) GTEST_SKIP() << "SPLICORA_FIXTURE_DIR not set";
    }
};

// Bytes taken apart: past an ID3v2 tag, every whole frame from there on.
struct Walked {
    Bytes bytes;
    int64_t audioStart = 0;  // 0-based offset of the first frame
    std::vector<int64_t> frames;
    int64_t audioEnd = 0;  // one past the last whole frame

    explicit Walked(Bytes data) : bytes(std::move(data)) {
        audioStart = analysis::id3v2Length(bytesOf(bytes)).value_or(0);
        int64_t at = audioStart;
        while (auto h = stream::parseFrameHeader(bytesOf(bytes).subspan(static_cast<size_t>(at)))) {
            if (at + h->length > static_cast<int64_t>(bytes.size())) break;
            frames.push_back(at);
            at += h->length;
        }
        audioEnd = at;
    }
    static Walked file(const std::string& path) { return Walked(readFile(path)); }
    std::span<const uint8_t> frame(size_t k) const {
        const auto all = bytesOf(std::string_view(bytes));
        const auto h = stream::parseFrameHeader(all.subspan(static_cast<size_t>(frames[k])));
        return all.subspan(static_cast<size_t>(frames[k]), static_cast<size_t>(h->length));
    }
    std::span<const uint8_t> range(int64_t from, int64_t to) const {
        return bytesOf(std::string_view(bytes))
            .subspan(static_cast<size_t>(from), static_cast<size_t>(to - from));
    }
};

}  // namespace splicora::testing
