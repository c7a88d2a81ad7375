// Refusals of every command with --json, run as a separate process on real
// files: the exit code, and the error object with its code and the message
// the user is shown (on stderr, or as the refusal line of the JSON's log).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli_folder_test.h"
#include "json.h"

using namespace splicora::cli;
using namespace splicora::cli::test_support;

namespace {

// The error object of a JSON line, as written: {"code":...,"message":"..."}.
std::string errorObject(const std::string& line) {
    // Returns the object from its '{' through the '}' after the message, or an empty string if
    // either key is missing. This relies on the message being the object's last member.
    const std::string key = "\"error\":{";
    const size_t at = line.find(key);
    if (at == std::string::npos) return {};
    size_t end = line.find("\"message\":\"", at);
    if (end == std::string::npos) return {};
    // 11 is the length of "message":" (with its quotes). A backslash skips the character after it,
    // so an escaped quote does not end the scan. The loop stops on the message's closing quote,
    // and end + 2 takes in that quote and the '}'.
    for (end += 11; end < line.size() && line[end] != '"'; ++end)
        if (line[end] == '\\') ++end;
    return line.substr(at + key.size() - 1, end + 2 - (at + key.size() - 1));
}

// The message of an error object, still escaped as JSON.
std::string escapedMessage(const std::string& object) {
    const size_t at = object.find("\"message\":\"");
    // Drops the 11-character key in front and the closing quote and '}' at the end, 2 characters,
    // which together with the key make 13.
    return at == std::string::npos ? std::string()
                                   : object.substr(at + 11, object.size() - at - 13);
}

size_t occurrences(const std::string& text, const std::string& part) {
    // The search resumes one character past each match, so overlapping matches count. An empty
    // part counts as 0, not as a match everywhere.
    size_t n = 0;
    for (size_t at = text.find(part); !part.empty() && at != std::string::npos;
         at = text.find(part, at + 1))
        ++n;
    return n;
}

class ErrorJsonCli : public CliFolderTest {
  protected:
    // A path inside the test's own folder m_dir.
    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    void write(const std::string& name, const std::string& bytes) {
        // Binary mode keeps the CRLF and NUL bytes written here unchanged.
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
};

}  // namespace

TEST_F(ErrorJsonCli, EveryRefusalCarriesItsCodeAndMessage) {
    const std::string source = copyFixture("mpeg1_l3_id3.mp3", "a.mp3");
    const std::string bytes = readFile(source);
    // A successful cut and export first leave a record, a cut file and a WAV, which later cases
    // read or must not overwrite.
    ASSERT_EQ(cli({"cut", source, "10", "250"}).code, 0);
    ASSERT_EQ(cli({"export", source, "20", "200"}).code, 0);
    const std::string record = path("a-(10-250).ini");
    const std::string exported = path("a-(20-200).ini");
    const std::string recordText = readFile(record);
    // A folder with an audio file's name, for the not_regular_file cases.
    std::filesystem::create_directory(path("folder.mp3"));
    // 5000 bytes with no MPEG frame in them, for not_mpeg.
    write("text.mp3", std::string(5000, 'x'));
    write("bad-(1-2).ini", "garbage\r\n");
    write("nocut-(10-250).ini", recordText);  // no nocut-(10-250).mp3 beside it
    // A record whose source now holds no frame where the cut began.
    write("z.mp3", std::string(bytes.size(), '\0'));
    // Keeps every line of a's record after the first, which is replaced with z.mp3's path. With
    // the cut file also copied, only the missing frame at the cut's start is wrong.
    write("z-(10-250).ini", path("z.mp3") + recordText.substr(recordText.find("\r\n")));
    std::filesystem::copy_file(path("a-(10-250).mp3"), path("z-(10-250).mp3"));
    // These files block each command's default output, so the -n cases are refused with
    // output_exists.
    write("a-rep.mp3", "in the way");
    const std::string wav = readFile(path("a-(20-200).wav"));
    // The export's header with a data chunk of 0 bytes.
    std::string empty = wav.substr(0, 44);
    // Uses the 44-byte canonical WAV header: the RIFF size at offset 4 becomes 36 (44 minus the 8
    // bytes before it), and the data size at offset 40 becomes 0.
    empty.replace(4, 4, std::string("\x24\0\0\0", 4));
    empty.replace(40, 4, std::string(4, '\0'));
    write("empty.wav", empty);
    const std::string layer2 = copyFixture("mpeg1_l2_192.mp2", "b.mp2");
    write("a-02.mp3", "in the way");
    write("a-gain.mp3", "in the way");
    write("none.cue", "");
    std::filesystem::remove(path("none.cue"));
    write("other.cue", "FILE \"other.mp3\" MP3\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    // A copy whose undo record (of a broken-off in-place change) is no file.
    write("u.mp3", bytes);
    std::filesystem::create_directory(path("u.mp3.splicora-undo"));
    // Taken after all setup: each case must leave the folder's names exactly as they are now.
    const auto names = CliFolderTest::names();

    const struct {
        std::vector<std::string> args;
        int exit;
        const char* code;
        // exit is 1 for a refusal and 2 for bad_arguments. The message is only compared as a
        // prefix.
        std::string message;  // how the message starts
    } cases[] = {
        {{"analyse", path("none.mp3")}, 1, "source_missing", "ファイルを開けません。"},
        {{"analyse", path("folder.mp3"), "--summary"},
         1,
         "not_regular_file",
         "ファイルを開けません"},
        {{"analyse", path("text.mp3")}, 1, "not_mpeg", "MPEGオーディオのフレームが見つかりません"},
        {{"analyse", "--summary=1", source},
         2,
         "bad_arguments",
         "analyse: --summary takes no value"},
        {{"cut", path("none.mp3"), "1", "5"}, 1, "source_missing", "cut: the analysis of "},
        {{"cut", source, "0", "5"}, 1, "range_outside", "cut: START and END must lie in 1..385"},
        {{"cut", source, "10", "250", "-n"}, 1, "output_exists", "cut: " + path("a-(10-250).mp3")},
        {{"cut", source, "1x", "5"}, 2, "bad_arguments", "cut: START is no frame number or time"},
        {{"splice", path("none.ini")}, 1, "record_missing", "INIファイルを読み込めません。"},
        {{"splice", path("bad-(1-2).ini")}, 1, "record_invalid", "INIファイルを読み込めません。"},
        {{"splice", path("nocut-(10-250).ini")},
         1,
         "cut_missing",
         "書き戻すファイルを開けません。"},
        {{"splice", path("z-(10-250).ini"), "--repair-seams"}, 1, "source_changed", "INIファイル"},
        {{"splice", "-n", record}, 1, "output_exists", "splice: " + path("a-rep.mp3")},
        {{"splice", exported, "--from-wav", path("none.wav")},
         1,
         "wav_missing",
         "WAVファイルを開けません"},
        {{"splice", exported, "--from-wav", path("empty.wav")},
         1,
         "wav_invalid",
         "WAVファイルにサンプルがありません"},
        {{"splice", exported, "--from-wav", "-n"}, 1, "output_exists", "splice: "},
        {{"overview", path("text.mp3")}, 1, "not_mpeg", "overview: the analysis of "},
        {{"overview", source, "--columns", "0"}, 2, "bad_arguments", "overview: --columns takes"},
        {{"export", source, "200", "20"}, 1, "range_outside", "export: the range is empty: START lies after END"},
        {{"export", path("none.mp3"), "1", "5"}, 1, "source_missing", "export: the analysis of "},
        {{"export", source, "20", "200", "-n"}, 1, "output_exists", "export: "},
        {{"split", path("none.mp3"), "--at", "1"},
         1,
         "source_missing",
         "split: " + path("none.mp3") + ": "},
        {{"split", path("folder.mp3"), "--at", "1"}, 1, "not_regular_file", "split: "},
        {{"split", path("text.mp3"), "--every", "1"}, 1, "not_mpeg", "split: "},
        {{"split", source, "--at", "999"},
         1,
         "range_outside",
         "split: " + source + ": split point"},
        {{"split", source, "--at", "2,1"},
         1,
         "range_outside",
         "split: " + source + ": split point"},
        {{"split", source, "--silence"}, 1, "no_silence", "split: " + source + ": no silence"},
        {{"split", source, "--cue", path("none.cue")},
         1,
         "cue_invalid",
         "split: " + source + ": cannot read the cue sheet"},
        {{"split", source, "--cue", path("other.cue")},
         1,
         "cue_invalid",
         "split: " + source + ": the cue sheet"},
        {{"split", source, "--at", "5", "-n"}, 1, "output_exists", "split: " + path("a-02.mp3")},
        {{"split", source, "--at", "x"}, 2, "bad_arguments", "split: --at: no time"},
        {{"gain", path("none.mp3"), "1", "5", "3"},
         1,
         "source_missing",
         "ファイルを開けません。変更を中止します。("},
        {{"gain", path("folder.mp3"), "1", "5", "3"},
         1,
         "not_regular_file",
         "ファイルを開けません"},
        {{"gain", path("text.mp3"), "1", "5", "3"},
         1,
         "not_mpeg",
         "MPEGオーディオのフレームが見つかりません"},
        {{"gain", source, "0", "5", "3"},
         1,
         "range_outside",
         "gain: START and END must lie in 1..385"},
        {{"gain", source, "10", "20", "200"}, 1, "gain_clamped", "global_gainが0未満か255を超える"},
        {{"gain", layer2, "1", "5", "3"},
         1,
         "layer_unsupported",
         "Layer III のファイルではありません"},
        {{"gain", source, "1", "5", "3", "-n"}, 1, "output_exists", "gain: " + path("a-gain.mp3")},
        {{"gain", source, "1", "5", "3", "-o", source}, 1, "output_is_input", "書き込み先が元の"},
        {{"gain", path("u.mp3"), "1", "5", "3", "--in-place"},
         1,
         "undo_mismatch",
         "変更の記録がファイルと合いません。"},
        {{"gain", source, "1", "5", "x"}, 2, "bad_arguments", "gain: DB is no number"},
        {{"fade", source, "1", "500", "--out"}, 1, "range_outside", "fade: START and END"},
        {{"fade", layer2, "1", "5", "--in"}, 1, "layer_unsupported", "Layer III"},
        {{"normalize", layer2, "--peak", "-1"}, 1, "layer_unsupported", "Layer III"},
        {{"normalize", path("none.mp3"), "--loudness", "-16"},
         1,
         "source_missing",
         "ファイルを開け"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // --json goes last, after every option, so it is also read when a case has -n or -o before
        // it.
        args.push_back("--json");
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        const Outcome r = cli(args);
        EXPECT_EQ(r.code, c.exit) << shown;
        // Exactly one newline means the whole result is a single JSON line.
        EXPECT_EQ(occurrences(r.out, "\n"), 1u) << shown << r.out;
        const std::string error = errorObject(r.out);
        const std::string start = jsonString(c.message);
        // jsonString quotes and escapes the prefix, and dropping its closing quote lets it match a
        // longer message. rfind at 0 only matches at the start, so code must come first and
        // directly before the message.
        EXPECT_EQ(error.rfind("{\"code\":\"" + std::string(c.code) +
                                  "\",\"message\":" + start.substr(0, start.size() - 1),
                              0),
                  0u)
            << shown << r.out;
        // The message is what the user is shown: the line on stderr, or the
        // refusal line of the log in the JSON.
        const std::string message = escapedMessage(error);
        // A message on stderr appears after the program name. A message from the log appears twice
        // in stdout, once in the log and once in the error object.
        EXPECT_TRUE(r.err.find("splicora-cli: " + c.message) != std::string::npos ||
                    occurrences(r.out, message) >= 2)
            << shown << r.err;
        // Nothing was written or changed.
        EXPECT_EQ(CliFolderTest::names(), names) << shown;
        // Both the source and the copy with the undo folder must keep their original bytes, so no
        // case changes a file in place.
        EXPECT_EQ(readFile(source), bytes);
        EXPECT_EQ(readFile(path("u.mp3")), bytes);
    }
}

TEST_F(ErrorJsonCli, DoneResultsHaveNoErrorAndTextModeIsUnchanged) {
    const std::string source = copyFixture("mpeg1_l3_128.mp3", "b.mp3");
    const Outcome done = cli({"cut", source, "5", "50", "--json"});
    EXPECT_EQ(done.code, 0);
    // A successful --json result has no error key.
    EXPECT_EQ(done.out.find("\"error\""), std::string::npos) << done.out;
    const Outcome analysed = cli({"analyse", source, "--json", "--summary"});
    EXPECT_EQ(analysed.out.find("\"error\""), std::string::npos);
    // Without --json a refusal prints nothing on stdout, a usage error too.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"cut", source, "0", "5"}, {"cut", source, "1x", "5"}}) {
        const Outcome r = cli(args);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.code, 0);
    }
}
