// --in-place: the same bytes as a new file would get, no record left behind,
// and the undo record a crash leaves putting the file back on the next run.
#include "in_place.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "level_rules.h"
#include "level_test_support.h"
#include "undo_record.h"

namespace splicora::level::test_support {
namespace {

class InPlace : public LevelTest {
  protected:
    // The edit of -6 dB on frames 30..90 of file.
    LevelEdit planMinus6(const std::string& file) {
        analysis::OpenError err;
        auto reader = analysis::realFileSystem().openReader(file, err);
        const stream::Stream frames = framesOf(file);
        LevelEdit edit;
        EXPECT_EQ(planLevelEdit(
                      *reader, frames, 30, 90,
                      [](int64_t) { return std::optional<int>(gainSteps(-6)); }, edit),
                  PlanResult::Ok);
        return edit;
    }
    // Writes the first count stretches' after bytes, as a run a crash ended would have.
    static void writeSome(const std::string& file, const LevelEdit& edit, size_t count) {
        const int fd = ::open(file.c_str(), O_WRONLY);
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(::pwrite(fd, edit.changes[i].afterBytes.data(), edit.changes[i].length,
                               edit.changes[i].pos - 1),
                      static_cast<ssize_t>(edit.changes[i].length));
        ::close(fd);
    }
};

TEST_F(InPlace, ChangesTheFileAsANewFileWouldBe) {
    const std::string src = copyFixture("lame_crc.mp3");
    ASSERT_EQ(cli({"gain", src, "30", "90", "-6", "-o", path("new.mp3")}).code, 0);
    const Outcome r = cli({"gain", src, "30", "90", "-6", "--in-place", "--json"});
    ASSERT_EQ(r.code, 0) << readFile(errFile());
    EXPECT_NE(r.out.find("\"path\":\"" + src + "\""), std::string::npos) << r.out;
    EXPECT_EQ(readFile(src), readFile(path("new.mp3")));
    EXPECT_EQ(names(), (std::set<std::string>{"lame_crc.mp3", "new.mp3"}));
}

// A crash after half the changes: the next run puts the file back first,
// says so, and then makes its own change on the restored file.
TEST_F(InPlace, CrashLeftRecordPutsTheFileBack) {
    const std::string src = copyFixture("lame.mp3");
    const std::string original = readFile(src);
    const LevelEdit edit = planMinus6(src);
    ASSERT_GT(edit.changes.size(), 10u);
    ASSERT_TRUE(writeUndoRecord(src, static_cast<int64_t>(original.size()), edit, nullptr));
    writeSome(src, edit, edit.changes.size() / 2);

    const Outcome r = cli({"gain", src, "1", "5", "3", "-o", path("other.mp3")});
    ASSERT_EQ(r.code, 0) << readFile(errFile());
    EXPECT_NE(r.out.find("ファイルを元に戻しました"), std::string::npos) << r.out;
    EXPECT_EQ(readFile(src), original);
    EXPECT_FALSE(std::filesystem::exists(undoRecordPath(src)));
}

// A record cut short (the file untouched) is removed; a record that does
// not fit the file leaves both as they are and refuses.
TEST_F(InPlace, TornAndMisfitRecords) {
    const std::string src = copyFixture("lame.mp3");
    const std::string original = readFile(src);
    const LevelEdit edit = planMinus6(src);
    const std::string text = undoRecordText({static_cast<int64_t>(original.size()), edit.changes});

    std::ofstream(undoRecordPath(src), std::ios::binary) << text.substr(0, text.size() / 2);
    Outcome r = cli({"gain", src, "30", "90", "-6", "--in-place"});
    ASSERT_EQ(r.code, 0) << readFile(errFile());
    EXPECT_NE(r.out.find("書きかけの変更の記録を削除しました"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(undoRecordPath(src)));
    const std::string changed = readFile(src);

    // A record of another length of file, and one whose bytes are neither before nor after.
    const std::string otherSize =
        undoRecordText({static_cast<int64_t>(original.size()) + 1, edit.changes});
    LevelEdit wrong = edit;
    wrong.changes[3].beforeBytes[0] ^= 0x55;
    wrong.changes[3].afterBytes[0] ^= 0x55;
    const std::string otherBytes =
        undoRecordText({static_cast<int64_t>(original.size()), wrong.changes});
    for (const std::string& record : {otherSize, otherBytes}) {
        std::ofstream(undoRecordPath(src), std::ios::binary) << record;
        r = cli({"gain", src, "30", "90", "6", "--in-place"});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(readFile(errFile()).find("記録がファイルと合いません"), std::string::npos);
        EXPECT_EQ(readFile(src), changed);
        EXPECT_EQ(readFile(undoRecordPath(src)), record);
    }
}

}  // namespace
}  // namespace splicora::level::test_support
