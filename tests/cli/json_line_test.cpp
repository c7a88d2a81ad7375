// The JSON line written in pieces: the same bytes as the object built in
// memory, also when the integer array fills the buffer many times over.
#include "json_line.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "json.h"

using namespace splicora::cli;

namespace {

// Keeps the pieces a writer hands over.
struct Pieces {
    // The sink keeps a copy of each piece and always returns true, so the writer never sees a
    // failure here.
    std::vector<std::string> list;
    JsonLineWriter::Sink sink() {
        return [this](std::string_view s) {
            list.emplace_back(s);
            return true;
        };
    }
    std::string joined() const {
        std::string all;
        for (const auto& p : list) all += p;
        return all;
    }
};

TEST(JsonLine, SameBytesAsTheObjectBuiltInMemory) {
    std::vector<int32_t> many;
    // 200000 values of up to 8 digits each, well over 1 MB of text, so the array must be split
    // across many pieces.
    for (int32_t i = 0; i < 200000; ++i) many.push_back(1 + 417 * i);
    const std::vector<std::vector<int32_t>> arrays = {
        {}, {1}, {0, -1, INT32_MIN, INT32_MAX, 9, 10, 99, 100}, many};
    std::FILE* lockable = std::tmpfile();
    for (const auto& values : arrays) {
        JsonObject head;
        head.add("path", "a \"b\".mp3").add("complete", true).add("log", "一\r\n");
        JsonObject tail;
        tail.add("last_frame_len", 417);
        // The expected line: head's members, then the array, then tail's, the same order the
        // writer calls below use.
        JsonObject whole = head;
        whole.add("frame_index", values).add("last_frame_len", 417);

        Pieces out;
        EXPECT_TRUE(JsonLineWriter(out.sink(), fileno(lockable))
                        .members(head)
                        .add("frame_index", values)
                        .members(tail)
                        .finish());
        EXPECT_EQ(out.joined(), whole.str() + "\n") << values.size() << " values";
        // No piece is over 64 KiB. The smaller arrays all arrive as one piece, and only the large
        // one is split.
        for (const auto& p : out.list) EXPECT_LE(p.size(), 64u * 1024);
        EXPECT_EQ(out.list.size() > 1, values.size() == many.size());
    }
    std::fclose(lockable);
}

TEST(JsonLine, EmptyObjectsAddNoComma) {
    JsonObject none;
    JsonObject one;
    one.add("n", 1);
    Pieces out;
    JsonLineWriter(out.sink())
        .members(none)
        .add("a", std::vector<int32_t>{2})
        .members(none)
        .members(one)
        .finish();
    // Empty objects add no members, so no stray commas appear around them.
    EXPECT_EQ(out.joined(), "{\"a\":[2],\"n\":1}\n");
}

TEST(JsonLine, FailedPieceIsReportedAndNoMoreAreWritten) {
    int calls = 0;
    // The sink refuses the first piece it is given.
    JsonLineWriter line([&](std::string_view) {
        ++calls;
        return false;
    });
    EXPECT_FALSE(line.add("a", std::vector<int32_t>(100000, 7)).finish());
    // After the first refusal finish returns false and the sink is never called again, although
    // 100000 values remained to be written.
    EXPECT_EQ(calls, 1);
}

}  // namespace
