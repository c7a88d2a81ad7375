// The streamed JSON line: the same bytes as the object built in memory, also
// when the integer array runs through the buffer many times over.
#include "json_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "json.h"

using namespace splicora::cli;

namespace {

// Runs write with a temporary file and returns all it wrote there.
template <typename Write>
std::string captured(Write write) {
    std::FILE* tmp = std::tmpfile();
    write(fileno(tmp));
    std::rewind(tmp);
    std::string out;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, tmp)) > 0;) out.append(buf, n);
    std::fclose(tmp);
    return out;
}

TEST(JsonLine, SameBytesAsTheObjectBuiltInMemory) {
    std::vector<int32_t> many;
    for (int32_t i = 0; i < 200000; ++i) many.push_back(1 + 417 * i);
    const std::vector<std::vector<int32_t>> arrays = {
        {}, {1}, {0, -1, INT32_MIN, INT32_MAX, 9, 10, 99, 100}, many};
    for (const auto& values : arrays) {
        JsonObject head;
        head.add("path", "a \"b\".mp3").add("complete", true).add("log", "一\r\n");
        JsonObject tail;
        tail.add("last_frame_len", 417);
        JsonObject whole = head;
        whole.add("frame_index", values).add("last_frame_len", 417);

        bool ok = false;
        const std::string out = captured([&](int fd) {
            ok = JsonLineWriter(fd).members(head).add("frame_index", values).members(tail).finish();
        });
        EXPECT_TRUE(ok);
        EXPECT_EQ(out, whole.str() + "\n") << values.size() << " values";
    }
}

TEST(JsonLine, EmptyObjectsAddNoComma) {
    JsonObject none;
    JsonObject one;
    one.add("n", 1);
    const std::string out = captured([&](int fd) {
        JsonLineWriter(fd)
            .members(none)
            .add("a", std::vector<int32_t>{2})
            .members(none)
            .members(one)
            .finish();
    });
    EXPECT_EQ(out, "{\"a\":[2],\"n\":1}\n");
}

TEST(JsonLine, FailedWriteIsReported) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[1]);
    // A read end cannot be written to.
    EXPECT_FALSE(JsonLineWriter(fds[0]).add("a", std::vector<int32_t>{1}).finish());
    ::close(fds[0]);
}

}  // namespace
