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
    // The undo record of -6 dB on frames 30..90 of file, as --in-place writes it.
    UndoRecord planMinus6(const std::string& file) {
        analysis::OpenError err;
        auto reader = analysis::realFileSystem().openReader(file, err);
        const stream::Stream frames = framesOf(file);
        UndoRecord record;
        record.fileSize = reader->size();
        EditSinks sinks;
        sinks.heads = [&record](int64_t pos, std::span<const uint8_t> before,
                                std::span<const uint8_t> after) { record.add(pos, before, after); };
        LevelEdit edit;
        EXPECT_EQ(planLevelEdit(
                      *reader, frames, 30, 90,
                      [](int64_t) { return std::optional<int>(gainSteps(-6)); }, edit, sinks),
                  PlanResult::Ok);
        if (edit.tagChange) record.addFront(*edit.tagChange);
        return record;
    }
    static std::vector<UndoRecord::Run> runsOf(const UndoRecord& record) {
        std::vector<UndoRecord::Run> runs;
        UndoRecord::Cursor cursor(record);
        for (UndoRecord::Run run; cursor.next(run);) runs.push_back(run);
        return runs;
    }
    // Writes the first count runs' after bytes, as a run a crash ended would have.
    static void writeSome(const std::string& file, const UndoRecord& record, size_t count) {
        const int fd = ::open(file.c_str(), O_WRONLY);
        const auto runs = runsOf(record);
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(::pwrite(fd, runs[i].after.data(), runs[i].after.size(), runs[i].pos - 1),
                      static_cast<ssize_t>(runs[i].after.size()));
        ::close(fd);
    }
};

// In place, the changed bytes are written into the file under an undo
// record; into a new file, the whole file is copied with them: both give the
// same bytes, also where a file's frames sit among other bytes, and for
// ranges given as frames and as times.
TEST_F(InPlace, ChangesTheFileAsANewFileWouldBe) {
    const std::vector<std::string> ranges[] = {{"30", "90"}, {"0.0", "end"}, {"2.0", "99.0"}};
    const std::set<std::string> fixtures = names();
    for (const auto& [name, bytes] : awkwardFiles()) {
        for (const auto& range : ranges) {
            SCOPED_TRACE(name + " " + range[0] + " " + range[1]);
            const std::string src = path("src-" + name);
            std::ofstream(src, std::ios::binary) << bytes;
            ASSERT_EQ(cli({"gain", src, range[0], range[1], "-6", "-o", path("new.mp3")}).code, 0)
                << readFile(errFile());
            const Outcome r = cli({"gain", src, range[0], range[1], "-6", "--in-place", "--json"});
            ASSERT_EQ(r.code, 0) << readFile(errFile());
            EXPECT_NE(r.out.find("\"path\":\"" + src + "\""), std::string::npos) << r.out;
            EXPECT_EQ(readFile(src), readFile(path("new.mp3")));
            EXPECT_NE(readFile(src), bytes);
            std::set<std::string> left = fixtures;
            left.insert({"src-" + name, "new.mp3"});
            EXPECT_EQ(names(), left);  // no undo record left behind
            std::filesystem::remove(src);
            std::filesystem::remove(path("new.mp3"));
        }
    }
}

// A crash after half the changes: the next run puts the file back first,
// says so, and then makes its own change on the restored file.
TEST_F(InPlace, CrashLeftRecordPutsTheFileBack) {
    const std::string src = copyFixture("lame.mp3");
    const std::string original = readFile(src);
    const UndoRecord record = planMinus6(src);
    const size_t runs = runsOf(record).size();
    ASSERT_GT(runs, 10u);
    ASSERT_TRUE(writeUndoRecord(src, record, nullptr));
    writeSome(src, record, runs / 2);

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
    UndoRecord record = planMinus6(src);
    const std::string bytes = record.bytes();

    std::ofstream(undoRecordPath(src), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    Outcome r = cli({"gain", src, "30", "90", "-6", "--in-place"});
    ASSERT_EQ(r.code, 0) << readFile(errFile());
    EXPECT_NE(r.out.find("書きかけの変更の記録を削除しました"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(undoRecordPath(src)));
    const std::string changed = readFile(src);

    // A record of another length of file, and one whose bytes are neither before nor after.
    ++record.fileSize;
    const std::string otherSize = record.bytes();
    UndoRecord wrong;
    wrong.fileSize = static_cast<int64_t>(original.size());
    const auto runs = runsOf(record);
    for (size_t i = 0; i < runs.size(); ++i) {
        std::vector<uint8_t> before(runs[i].before.begin(), runs[i].before.end());
        std::vector<uint8_t> after(runs[i].after.begin(), runs[i].after.end());
        if (i == 3) before[0] ^= 0x55, after[0] ^= 0x55;
        wrong.add(runs[i].pos, before, after);
    }
    const std::string otherBytes = wrong.bytes();
    for (const std::string& kept : {otherSize, otherBytes}) {
        std::ofstream(undoRecordPath(src), std::ios::binary) << kept;
        r = cli({"gain", src, "30", "90", "6", "--in-place"});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(readFile(errFile()).find("記録がファイルと合いません"), std::string::npos);
        EXPECT_EQ(readFile(src), changed);
        EXPECT_EQ(readFile(undoRecordPath(src)), kept);
    }
}

}  // namespace
}  // namespace splicora::level::test_support
