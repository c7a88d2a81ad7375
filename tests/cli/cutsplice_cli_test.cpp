// splicora-cli cut and splice, run as a separate process on real files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>
#include <sstream>

#include "cli_folder_test.h"
#include "json.h"
#include "utf8.h"

using namespace splicora::cli;
using namespace splicora::cli::test_support;

namespace {

// The fixture is copied under a name with non-ASCII characters and a space, so every derived
// output name and every shell argument has to carry both. m_bytes holds the source file so each
// test can check that the source is unchanged.
class CutSpliceCli : public CliFolderTest {
  protected:
    void SetUp() override {
        CliFolderTest::SetUp();
        // The base SetUp skips the test when SPLICORA_FIXTURE_DIR is unset; nothing is copied in
        // that case.
        if (IsSkipped()) return;
        m_source = copyFixture("mpeg1_l3_id3.mp3", "曲 名.mp3");
        m_bytes = readFile(m_source);
    }

    // The frame count from `analyse --json`.
    int frameCount() {
        const Outcome r = cli({"analyse", m_source, "--json"});
        const auto at = r.out.find("\"frame_count\":");
        // 14 is the length of "\"frame_count\":". stoi reads the digits that follow. A missing key
        // gives 0, which the callers' ASSERT_GT(n, 2) then rejects.
        return at == std::string::npos ? 0 : std::stoi(r.out.substr(at + 14));
    }

    std::string m_source;
    std::string m_bytes;
};

}  // namespace

// A cut of frames 10..250 is named "<stem>-(10-250)" and gets a .mp3 and a .ini record. Splicing
// the unedited record back must rebuild the source byte for byte.
TEST_F(CutSpliceCli, CutThenSpliceJson) {
    const std::string stem = (m_dir / "曲 名-(10-250)").string();
    const Outcome cut = cli({"cut", m_source, "10", "250", "--json"});
    EXPECT_EQ(cut.code, 0) << cut.err;
    EXPECT_EQ(cut.out, JsonObject()
                               .add("cut_path", stem + ".mp3")
                               .add("record_path", stem + ".ini")
                               .add("log", stem + ".mp3に取り出しました\r\n")
                               .str() +
                           "\n");
    const std::string cutBytes = readFile(stem + ".mp3");
    ASSERT_FALSE(cutBytes.empty());
    // The cut bytes must appear as one contiguous run inside the source.
    EXPECT_NE(m_bytes.find(cutBytes), std::string::npos);
    // rfind(x, 0) == 0 is a starts-with test: the record opens with the source path, CRLF, "mp3",
    // CRLF and a space.
    EXPECT_EQ(readFile(stem + ".ini").rfind(m_source + "\r\nmp3\r\n ", 0), 0u);

    const Outcome splice = cli({"splice", stem + ".ini", "--json"});
    EXPECT_EQ(splice.code, 0) << splice.err;
    const std::string out = (m_dir / "曲 名-rep.mp3").string();
    EXPECT_EQ(
        splice.out,
        JsonObject()
                .add("output_path", out)
                .add("log",
                     "置き換え処理 1/3 start\r\n置き換え処理 1/3 end\r\n置き換え処理 2/3 start\r\n"
                     "置き換え処理 2/3  end\r\n置き換え処理 3/3 start\r\n置き換え処理 3/3 end\r\n")
                // Nothing left out, nothing changed; both seams clean.
                .addJson("left_out", R"({"id3v2":0,"metadata_frame":0,"trailing_tags":0})")
                .add("header_updated", false)
                .addJson("seams",
                         R"([{"seam":1,"position":3903,"seconds":0.209,"frames_affected":0,)"
                         R"("frames_silenced":0},{"seam":2,"position":104631,"seconds":6.504,)"
                         R"("frames_affected":0,"frames_silenced":0}])")
                .addNull("encoder_delay")
                .addNull("encoder_padding")
                .str() +
            "\n");
    EXPECT_EQ(readFile(out), m_bytes);  // the unedited cut gives the source back
    EXPECT_EQ(readFile(m_source), m_bytes);
}

// The cut of the last two frames and the cut of the whole range both run with --no-record. The
// folder must then hold the source and the two .mp3 cuts, and no .ini.
TEST_F(CutSpliceCli, NoRecordAndPlainOutput) {
    const int n = frameCount();
    ASSERT_GT(n, 2);
    const std::string last = std::to_string(n);
    const Outcome json =
        cli({"cut", m_source, std::to_string(n - 1), last, "--no-record", "--json"});
    EXPECT_EQ(json.code, 0) << json.err;
    EXPECT_NE(json.out.find("\"record_path\":null"), std::string::npos) << json.out;
    const Outcome plain = cli({"cut", m_source, "1", last, "--no-record"});
    EXPECT_EQ(plain.code, 0) << plain.err;
    // In plain output the log line ends in a bare "\n", not the CRLF used inside the JSON log.
    EXPECT_EQ(plain.out, (m_dir / ("曲 名-(1-" + last + ").mp3")).string() + "に取り出しました\n");
    EXPECT_EQ(names(), (std::set<std::string>{
                           "曲 名.mp3", "曲 名-(" + std::to_string(n - 1) + "-" + last + ").mp3",
                           "曲 名-(1-" + last + ").mp3"}));
}

// Exit 1 is a refusal of well-formed arguments (out of range, missing file); exit 2 is a usage
// error. Each case must print something on one of the streams and leave only the source in the
// folder.
TEST_F(CutSpliceCli, RefusalsAndBadArguments) {
    const int n = frameCount();
    ASSERT_GT(n, 2);
    const struct {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{"cut", m_source, "0", "5"}, 1},
        {{"cut", m_source, "1", std::to_string(n + 1)}, 1},
        {{"cut", m_source, "-3", "5"}, 1},
        {{"cut", m_source, "1", "99999999999999999999"}, 1},
        {{"cut", (m_dir / "none.mp3").string(), "1", "5"}, 1},
        {{"splice", (m_dir / "none.ini").string()}, 1},
        {{"cut", m_source, "1x", "5"}, 2},
        {{"cut", m_source, "", "5"}, 2},
        {{"cut", m_source, "1", "+5"}, 2},
        {{"cut", m_source, "1"}, 2},
        {{"cut", m_source, "1", "5", "--bogus"}, 2},
        {{"splice"}, 2},
        {{"splice", "a.ini", "b.ini"}, 2},
        {{"splice", "--repair-seams"}, 2},
        {{"splice", "--repair-seams", (m_dir / "none.ini").string()}, 1},
    };
    for (const auto& c : cases) {
        const Outcome r = cli(c.args);
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        EXPECT_EQ(r.code, c.code) << shown << r.err;
        EXPECT_FALSE(r.err.empty() && r.out.empty()) << shown;
        EXPECT_EQ(names(), std::set<std::string>{"曲 名.mp3"}) << shown;
    }
    // A refused cut with --json still answers in JSON, with nothing written.
    const Outcome r = cli({"cut", m_source, "0", "5", "--json"});
    // A refused cut still prints a JSON object, with both paths null, an error object and an empty
    // log.
    EXPECT_EQ(r.out.rfind("{\"cut_path\":null,\"record_path\":null,\"error\":{\"code\":", 0), 0u)
        << r.out;
    EXPECT_TRUE(r.out.ends_with(",\"log\":\"\"}\n")) << r.out;
    EXPECT_FALSE(r.err.empty());
    const Outcome s = cli({"splice", (m_dir / "none.ini").string(), "--json"});
    EXPECT_EQ(s.out.rfind("{\"output_path\":null,\"log\":\"INIファイルを読み込めません。", 0), 0u)
        << s.out;
    EXPECT_EQ(readFile(m_source), m_bytes);
}

// This fixture has 385 frames; "end" means the last one. A single-frame cut at either end must
// splice back to the whole source too.
TEST_F(CutSpliceCli, SingleFramesAndRangesThatSayWhatWasRead) {
    const int n = frameCount();
    ASSERT_EQ(n, 385);
    // Any 1 <= START <= END <= N cuts, one frame too, and splices back whole.
    for (const auto& [start, end, range] :
         {std::tuple<std::string, std::string, std::string>{"1", "1", "(1-1)"},
          {"end", "end", "(385-385)"},
          {"384", "end", "(384-385)"}}) {
        SCOPED_TRACE(start + " " + end);
        const Outcome cut = cli({"cut", m_source, start, end});
        EXPECT_EQ(cut.code, 0) << cut.err;
        const std::string record = (m_dir / ("曲 名-" + range + ".ini")).string();
        EXPECT_TRUE(std::filesystem::exists(record));
        const Outcome splice = cli({"splice", record});
        EXPECT_EQ(splice.code, 0) << splice.out << splice.err;
        // Each pass overwrites the same "-rep.mp3", so every cut is checked on its own.
        EXPECT_TRUE(readFile((m_dir / "曲 名-rep.mp3").string()) == m_bytes);
    }
    // A refused range says what each of START and END was read as.
    const struct {
        // Each message repeats how START and END were read (a frame number, a time with the frame
        // it falls in, or the last frame), so a user can see why the range failed.
        std::string start, end, why;
    } refused[] = {
        {"5.0", "100",
         "the range is empty: START lies after END; got START 5.0 (a time: frame 194), END 100 (a "
         "frame number)"},
        {"end", "10",
         "the range is empty: START lies after END; got START end (the last frame, 385), END 10 "
         "(a frame number)"},
        {"0", "0:01",
         "START and END must lie in 1..385 (385 frames) with START <= END; got START 0 (a frame "
         "number), END 0:01 (a time: frame 41)"},
        {"1", "386",
         "START and END must lie in 1..385 (385 frames) with START <= END; got START 1 (a frame "
         "number), END 386 (a frame number)"},
    };
    for (const auto& c : refused) {
        // cut and export refuse with the same reason; only the closing word differs ("cut" or
        // "written").
        for (const std::string command : {"cut", "export"}) {
            SCOPED_TRACE(command + " " + c.start + " " + c.end);
            const auto before = names();
            const Outcome r = cli({command, m_source, c.start, c.end});
            EXPECT_EQ(r.code, 1);
            const std::string nothing = command == "cut" ? "cut" : "written";
            EXPECT_EQ(r.err, "splicora-cli: " + command + ": " + c.why + "; nothing was " +
                                 nothing + "\n");
            // The folder is compared before and after, so a refusal must leave no output file or
            // record.
            EXPECT_EQ(names(), before);
        }
    }
}

TEST_F(CutSpliceCli, NamesThatAreNotUtf8RoundTripAndJsonStaysUtf8) {
    const std::string source = (m_dir / "\xE9t\xE9.mp3").string();
    std::filesystem::rename(m_source, source);
    const auto wellFormed = [](const std::string& s) {
        // The string is walked one sequence at a time; a length of 0 means a byte that starts no
        // well-formed sequence.
        for (size_t i = 0, len = 0; i < s.size(); i += len) {
            if ((len = splicora::analysis::wellFormedLength(s, i)) == 0) return false;
        }
        return true;
    };
    const Outcome analysed = cli({"analyse", source, "--json"});
    EXPECT_EQ(analysed.code, 0) << analysed.err;
    EXPECT_TRUE(wellFormed(analysed.out));
    EXPECT_NE(analysed.out.find("\"path\":" + jsonString(source)), std::string::npos);

    const Outcome cut = cli({"cut", source, "10", "250", "--json"});
    EXPECT_EQ(cut.code, 0) << cut.err;
    EXPECT_TRUE(wellFormed(cut.out));
    const std::string stem = (m_dir / "\xE9t\xE9-(10-250)").string();
    EXPECT_NE(cut.out.find("\\udce9t\\udce9-(10-250).ini\""), std::string::npos) << cut.out;
    const Outcome splice = cli({"splice", stem + ".ini", "--json"});
    EXPECT_EQ(splice.code, 0) << splice.out;
    EXPECT_TRUE(wellFormed(splice.out));
    // The spliced output under the non-UTF-8 name must equal the source.
    EXPECT_EQ(readFile((m_dir / "\xE9t\xE9-rep.mp3").string()), m_bytes);
}

TEST_F(CutSpliceCli, TheCutEndsAtTheEndFramesOwnLastByte) {
    // Frame 27 is 417 bytes long, the last frame 418: the record's fifth
    // value is 417 and the tail starts at frame 28's header.
    const Outcome cut = cli({"cut", m_source, "10", "27"});
    ASSERT_EQ(cut.code, 0) << cut.err;
    const std::string stem = (m_dir / "曲 名-(10-27)").string();
    std::istringstream record(readFile(stem + ".ini"));
    std::string line;
    std::vector<int64_t> values;
    // The first two record lines are the path and the type, and each later line holds one number.
    for (int k = 0; std::getline(record, line); ++k) {
        if (k >= 2) values.push_back(std::stoll(line));
    }
    ASSERT_EQ(values.size(), 4u);  // start, end, the end frame's length, the CRC
    // tail is the end frame's start plus its length, which is the 1-based position of the first
    // byte after the cut. m_bytes[tail - 1] is that byte in 0-based terms, frame 28's first header
    // byte. substr(start - 1, tail - start) covers 1-based positions start..tail-1.
    const int64_t start = values[0], tail = values[1] + values[2];
    EXPECT_EQ(values[2], 417);
    EXPECT_EQ(static_cast<uint8_t>(m_bytes[tail - 1]), 0xFF);
    EXPECT_EQ(readFile(stem + ".mp3"), m_bytes.substr(start - 1, tail - start));
}

// Because the record cannot be written, the command exits 1 even though the .mp3 cut itself is
// made. JSON reports record_path as null, and the folder standing at the record's path is left
// untouched.
TEST_F(CutSpliceCli, ACutWithoutItsRecordExitsOne) {
    // A folder stands where the record goes: the record cannot be committed.
    const std::string stem = (m_dir / "曲 名-(10-250)").string();
    std::filesystem::create_directory(stem + ".ini");
    const Outcome cut = cli({"cut", m_source, "10", "250", "--json"});
    EXPECT_EQ(cut.code, 1);
    EXPECT_NE(cut.out.find("\"record_path\":null"), std::string::npos) << cut.out;
    EXPECT_NE(cut.out.find("INIファイルを書き込めません。"), std::string::npos) << cut.out;
    EXPECT_TRUE(std::filesystem::is_directory(stem + ".ini"));
    EXPECT_EQ(readFile(m_source), m_bytes);
    // As text: the record's failure on stderr, the cut's own line on stdout.
    const Outcome text = cli({"cut", m_source, "10", "250"});
    EXPECT_EQ(text.code, 1);
    // In text mode the record's failure goes to stderr only, and the cut's own success line goes
    // to stdout only.
    EXPECT_EQ(text.out, stem + ".mp3に取り出しました\n");
    EXPECT_EQ(text.err.rfind("INIファイルを書き込めません。(", 0), 0u) << text.err;
    EXPECT_EQ(text.err.find("に取り出しました"), std::string::npos) << text.err;
}

TEST_F(CutSpliceCli, ExportThenSpliceFromWavJson) {
    const std::string stem = (m_dir / "曲 名-(10-250)").string();
    const Outcome ex = cli({"export", m_source, "10", "250", "--json"});
    EXPECT_EQ(ex.code, 0) << ex.err;
    // Frame 1 is the Info frame: frames 10..250 are audio frames 8..248.
    EXPECT_EQ(ex.out, JsonObject()
                              .add("wav_path", stem + ".wav")
                              .add("record_path", stem + ".ini")
                              .add("samples", int64_t{241 * 1152})
                              .add("sample_rate", int64_t{44100})
                              .add("channels", int64_t{2})
                              .add("first_sample", int64_t{8 * 1152})
                              .add("log", stem + ".wavにWAVで書き出しました\r\n")
                              .str() +
                          "\n");
    EXPECT_EQ(readFile(stem + ".ini").rfind(m_source + "\r\nmp3\r\n ", 0), 0u);

    const std::string out = (m_dir / "曲 名-rep.mp3").string();
    // With no WAV path given, splice must succeed from the export's own WAV. The output must keep
    // the source's size, and the source must stay unchanged.
    const Outcome sp = cli({"splice", stem + ".ini", "--from-wav", "--json"});
    EXPECT_EQ(sp.code, 0) << sp.err;
    EXPECT_EQ(sp.out.rfind("{\"output_path\":" + jsonString(out) + ",\"reencoded_frames\":[", 0),
              0u)
        << sp.out;
    EXPECT_NE(sp.out.find(",\"fallback\":"), std::string::npos) << sp.out;
    // The seam report as plain splice prints it, for the re-encoded output.
    const auto seams = sp.out.find(",\"seams\":[{\"seam\":1,\"position\":");
    EXPECT_NE(seams, std::string::npos) << sp.out;
    EXPECT_NE(sp.out.find("\"frames_affected\":0,\"frames_silenced\":0},{\"seam\":2,", seams),
              std::string::npos)
        << sp.out;
    EXPECT_NE(sp.out.find("\"frames_affected\":0,\"frames_silenced\":0}],\"log\":", seams),
              std::string::npos)
        << sp.out;
    EXPECT_NE(sp.out.find(",\"log\":\"置き換え処理 1/3 start"), std::string::npos) << sp.out;
    EXPECT_EQ(readFile(out).size(), m_bytes.size());
    EXPECT_EQ(readFile(m_source), m_bytes);

    // A WAV at another rate: exit 1, nothing written.
    std::filesystem::remove(out);
    std::string wav = readFile(stem + ".wav");
    // The WAV sample-rate field is a little-endian 32-bit value at offset 24. For 44100 its upper
    // two bytes are already zero, so writing 0x80, 0xBB gives 0xBB80 = 48000.
    wav.replace(24, 2, "\x80\xBB");  // 48000 Hz
    const std::string other = (m_dir / "other-rate.wav").string();
    std::ofstream(other, std::ios::binary) << wav;
    const Outcome refused = cli({"splice", stem + ".ini", "--from-wav", other, "--json"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.out.rfind("{\"output_path\":null,", 0), 0u) << refused.out;
    // The refused splice must not create the output that was removed above.
    EXPECT_FALSE(std::filesystem::exists(out));

    // A missing END and an extra operand are usage errors and exit 2.
    EXPECT_EQ(cli({"export", m_source, "10"}).code, 2);
    EXPECT_EQ(cli({"splice", stem + ".ini", "--from-wav", other, "extra"}).code, 2);
}

// export's refusals: exit 1 (2 for a bad option), the reason on stderr,
// nothing on stdout and nothing left in the folder.
TEST_F(CutSpliceCli, ExportRefusalsSayWhyAndLeaveNothing) {
    const std::string stem = (m_dir / "曲 名-(10-250)").string();
    // Only the last case reaches the record. The earlier cases must be refused before that point,
    // so they report their own reasons instead.
    std::filesystem::create_directory(stem + ".ini");  // the record cannot take its place
    const struct {
        std::vector<std::string> args;
        int code;
        std::string said;  // on stderr
    } cases[] = {
        {{"export", m_source, "1", "99999999999999999999"}, 1,
         "END 99999999999999999999 (a frame number)"},
        {{"export", m_source, "0", "5"}, 1, "START 0 (a frame number)"},
        // Frame 1 is the encoder's Xing/Info frame.
        {{"export", m_source, "1", "1"}, 1, "Xing/Infoフレームしかありません"},
        {{"export", "--format", "mp3", m_source, "1", "5"}, 2, "--format takes wav, wav24"},
        {{"export", m_source, "10", "250"}, 1, "INIファイルを書き込めません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[2]);
        const auto before = names();
        const Outcome r = cli(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // The oversized END is reported as typed; the message must never show 2147483648, the
        // value it saturates to.
        EXPECT_EQ(r.err.find("2147483648"), std::string::npos) << r.err;
        // Every refusal, including the record failure after a WAV could be written, must leave the
        // folder exactly as it was.
        EXPECT_EQ(names(), before);
    }
    EXPECT_TRUE(std::filesystem::is_directory(stem + ".ini"));
    EXPECT_EQ(readFile(m_source), m_bytes);
}
