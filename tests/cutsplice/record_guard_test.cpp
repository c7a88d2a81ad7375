// What stands between a cut record and the files it names: names a record
// cannot take, a source changed since the analysis or since the cut, hostile
// records, and names that are not UTF-8.
#include <gtest/gtest.h>

#include <filesystem>

#include "cut_record.h"
#include "cutsplice.h"
#include "test_util.h"

using namespace splicora;
using namespace splicora::cutsplice;
using namespace splicora::testing;
using Lines = std::vector<std::string>;

namespace {

// MPEG-2.5 Layer III, 32 kbit/s, 11.025 kHz, mono: the frame-start test of
// the scan passes it, the strict one of the first-frame search does not.
const Bytes kL3Mpeg25Header("\xFF\xE3\x40\xC0", 4);

// A source of 12 Layer III frames behind 100 leading bytes at dir/name.
struct Source12 {
    TempDir dir;
    std::string folder;
    std::string path;
    Source src = makeSource(Bytes(100, '\x11'), 12, "");

    explicit Source12(const std::string& name, const std::string& subfolder = "") {
        folder = subfolder.empty() ? dir.path() : dir.file(subfolder);
        std::filesystem::create_directories(folder);
        path = folder + "/" + name;
        writeFile(path, src.bytes);
    }
    ExtractRequest request(int32_t start, int32_t end, int check1 = 0) const {
        return requestFor(path, src, start, end, check1);
    }
    std::set<std::string> names() const { return namesIn(folder); }
};

}  // namespace

TEST(RecordGuard, ARecordThatCouldNotBeTakenStopsTheCutUnlessNoneWasAskedFor) {
    struct Case {
        const char* what;
        std::string name, subfolder;
        std::string message;  // the one line when a record is asked for
    };
    const Case cases[] = {
        {"ini source: the record would take the cut's name", "song.ini", "",
         "取り出したファイルとINIファイルが同じ名前になります。取り出しを中止します。("},
        {"INI source, as a case-blind file system sees it", "song.INI", "",
         "取り出したファイルとINIファイルが同じ名前になります。取り出しを中止します。("},
        {"line feed in the folder", "song.mp3", "a\nb",
         "INIファイルを書き込めません。取り出しを中止します。(取り出し元のパスに改行があります)"},
        {"carriage return in the name", "so\rng.mp3", "",
         "INIファイルを書き込めません。取り出しを中止します。(取り出し元のパスに改行があります)"},
        {"extension splice does not take", "song.wav", "",
         "INIファイルを書き込めません。取り出しを中止します。("
         "拡張子がmp2、mp3、mpaのどれでもありません)"},
    };
    for (const Case& c : cases) {
        {
            Source12 s(c.name, c.subfolder);
            RecordingLog log;
            const ExtractResult r = extract(s.request(2, 5), log);
            EXPECT_FALSE(r.written) << c.what;
            ASSERT_EQ(log.lines.size(), 1u) << c.what;
            EXPECT_EQ(log.lines[0].rfind(c.message, 0), 0u) << c.what << ": " << log.lines[0];
            EXPECT_EQ(s.names(), std::set<std::string>{c.name}) << c.what;
        }
        {
            // With the box ticked only the cut is written, as always.
            Source12 s(c.name, c.subfolder);
            RecordingLog log;
            const ExtractResult r = extract(s.request(2, 5, 1), log);
            ASSERT_TRUE(r.written) << c.what;
            EXPECT_EQ(log.lines, Lines{r.cutPath + "に取り出しました"}) << c.what;
            EXPECT_EQ(readFile(r.cutPath), slice(s.src.bytes, 518, 100 + 5 * 417)) << c.what;
            EXPECT_EQ(s.names().size(), 2u) << c.what;
        }
    }
}

TEST(RecordGuard, ASourceNameWithoutDotAndThreeCharacterExtensionIsRefused) {
    // Every output name drops the source path's last 4 characters: "dir/mp3"
    // would put "dir-(2-5).mp3" beside the folder. Such names are refused
    // whether a record is asked for or not, before anything is written.
    for (const std::string name : {"mp3", "abc", "song.mini", "song.mpeg", "曲mp3"}) {
        for (int check1 : {0, 1}) {
            Source12 s(name, "dir");
            RecordingLog log;
            const ExtractResult r = extract(s.request(2, 5, check1), log);
            EXPECT_FALSE(r.written) << name;
            EXPECT_EQ(log.lines,
                      Lines{"取り出し元のファイル名が「.」と3文字の拡張子で終わっていないため、出力"
                            "の名前を作れません。取り出しを中止します。(" +
                            s.path + ")"})
                << name;
            EXPECT_EQ(s.names(), std::set<std::string>{name}) << name;
            EXPECT_EQ(namesIn(s.dir.path()), std::set<std::string>{"dir"}) << name;
        }
    }
    // A name that is all extension keeps its outputs in its folder.
    Source12 s(".mp3", "dir");
    RecordingLog log;
    const ExtractResult r = extract(s.request(2, 5), log);
    ASSERT_TRUE(r.written);
    EXPECT_EQ(r.cutPath, s.folder + "/-(2-5).mp3");
    EXPECT_EQ(r.recordPath, s.folder + "/-(2-5).ini");
}

TEST(RecordGuard, TheCutNeedsAFrameOfTheAnalysedKindAtStartPos) {
    struct Case {
        const char* what;
        Bytes frameHeader;  // every frame of the source now
        analysis::FrameKind analysed;
        bool taken;
    };
    const Case cases[] = {
        {"unchanged", kL3Header, kL3Kind, true},
        {"stereo where joint stereo was: streams switch", Bytes("\xFF\xFB\x90\x04", 4), kL3Kind,
         true},
        {"MPEG-2.5 frames", kL3Mpeg25Header, {2, 11025}, true},
        {"zeros", Bytes(4, '\0'), kL3Kind, false},
        {"Layer II frames", Bytes("\xFF\xFD\x90\x44", 4), kL3Kind, false},
        {"48 kHz frames", Bytes("\xFF\xFB\x94\x44", 4), kL3Kind, false},
        {"MPEG-2 frames: 22.05 kHz", Bytes("\xFF\xF3\x90\x44", 4), kL3Kind, false},
    };
    for (const Case& c : cases) {
        // Another file of the same length was put in place of the analysed one.
        Source12 s("song.mp3");
        writeFile(s.path, makeSource(Bytes(100, '\x11'), 12, "", c.frameHeader).bytes);
        const Bytes now = readFile(s.path);
        ExtractRequest req = s.request(2, 5);
        req.frameKind = c.analysed;
        RecordingLog log;
        const ExtractResult r = extract(req, log);
        EXPECT_EQ(r.written, c.taken) << c.what;
        if (!c.taken) {
            EXPECT_EQ(log.lines,
                      Lines{"取り出し元のファイルが解析した時と変わっています(開始位置に同じ種類の"
                            "フレームがありません)。取り出しを中止します。"})
                << c.what;
            EXPECT_EQ(s.names(), std::set<std::string>{"song.mp3"}) << c.what;
        }
        EXPECT_EQ(readFile(s.path), now) << c.what;
    }
}

TEST(RecordGuard, HostileRecordsAreNotTaken) {
    struct Case {
        const char* what;
        std::string sourceLine;  // "@" stands for the source's folder
        std::string extension;
        int32_t startPos;  // the cut's own start_pos when 0
        std::string reason;
    };
    const Case cases[] = {
        {"a script beside any readable file", "@/x.sh", "sh", 0,
         "拡張子がmp2、mp3、mpaのどれでもありません"},
        {"no extension", "@/song.mp3", "", 0, "拡張子がmp2、mp3、mpaのどれでもありません"},
        {"extension with a path in it", "@/song.mp3", "/mp3", 0,
         "拡張子がmp2、mp3、mpaのどれでもありません"},
        {"extension other than the source's", "@/song.mp3", "mp2", 0,
         "拡張子が取り出し元のファイル名と合いません"},
        {"same letters, other case", "@/song.mp3", "MP3", 0,
         "拡張子が取り出し元のファイル名と合いません"},
        {"carriage return inside the path", "@/a\rb/../song.mp3", "mp3", 0,
         "取り出し元のパスに改行があります"},
        {"start_pos inside a frame", "@/song.mp3", "mp3", 520,
         "取り出し元の開始位置にフレームがありません"},
        {"start_pos in the leading bytes", "@/song.mp3", "mp3", 1,
         "取り出し元の開始位置にフレームがありません"},
        {"start_pos before the file", "@/song.mp3", "mp3", -416,
         "取り出し元の開始位置にフレームがありません"},
    };
    for (const Case& c : cases) {
        Source12 s("song.mp3");
        RecordingLog extractLog;
        const ExtractResult cut = extract(s.request(2, 5), extractLog);
        ASSERT_TRUE(cut.written);
        std::string line = c.sourceLine;
        line.replace(0, 1, s.folder);
        const int32_t startPos = c.startPos ? c.startPos : s.src.frameIndex[1];
        writeFile(cut.recordPath, line + "\r\n" + c.extension + "\r\n " + std::to_string(startPos) +
                                      " \r\n " + std::to_string(s.src.frameIndex[4]) +
                                      " \r\n 417 \r\n");
        writeFile(s.folder + "/x.sh", "#!/bin/sh\n");
        const auto before = s.names();
        RecordingLog log;
        const ReplaceResult r = replaceFromRecord(cut.recordPath, log);
        EXPECT_FALSE(r.written) << c.what;
        EXPECT_FALSE(r.recordRead) << c.what;  // last_frame_len stays as it was
        EXPECT_EQ(log.lines,
                  Lines{"INIファイルを読み込めません。置き換えを中止します。(" + c.reason + ")"})
            << c.what;
        EXPECT_EQ(s.names(), before) << c.what;
    }
}

TEST(RecordGuard, ASourceReplacedSinceTheCutIsNotWrittenBack) {
    Source12 s("song.mp3");
    RecordingLog extractLog;
    const ExtractResult cut = extract(s.request(2, 5), extractLog);
    ASSERT_TRUE(cut.written);
    // Another file of the same length, with a frame header elsewhere.
    Bytes other(s.src.bytes.size(), 'x');
    other.replace(0, 4, kL3Header);
    writeFile(s.path, other);
    RecordingLog log;
    const ReplaceResult r = replaceFromRecord(cut.recordPath, log);
    EXPECT_FALSE(r.written);
    EXPECT_EQ(log.lines, Lines{"INIファイルを読み込めません。置き換えを中止します。(取り出し元の"
                               "開始位置にフレームがありません)"});
    EXPECT_EQ(s.names(), (std::set<std::string>{"song.mp3", "song-(2-5).mp3", "song-(2-5).ini"}));
}

TEST(RecordGuard, NamesThatAreNotUtf8RoundTripAsBytes) {
    // Latin-1 and Shift_JIS names, as old archives hold them.
    for (const std::string name : {"\xE9t\xE9.mp3", "\x83\x65\x83\x58\x83\x67.mp3"}) {
        Source12 s(name, "\xC4rchiv");
        RecordingLog log;
        const ExtractResult cut = extract(s.request(2, 5), log);
        ASSERT_TRUE(cut.written);
        EXPECT_EQ(readFile(cut.recordPath).rfind(s.path + "\r\nmp3\r\n", 0), 0u);
        CutRecord rec;
        std::string error;
        ASSERT_TRUE(readCutRecord(cut.recordPath, rec, analysis::realFileSystem(), &error))
            << error;
        EXPECT_EQ(rec.sourcePath, s.path);
        const ReplaceResult r = replaceFromRecord(cut.recordPath, log);
        ASSERT_TRUE(r.written) << log.lines.back();
        EXPECT_EQ(r.outputPath, s.path.substr(0, s.path.size() - 4) + "-rep.mp3");
        EXPECT_EQ(readFile(r.outputPath), s.src.bytes);
    }
}
