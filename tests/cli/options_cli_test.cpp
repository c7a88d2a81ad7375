// splicora-cli's conventions, run as a separate process on real files: help,
// version, usage errors, times, several files, --no-clobber, the two streams.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "cli_folder_test.h"

using namespace splicora::cli::test_support;
namespace fs = std::filesystem;

namespace {

class OptionsCli : public CliFolderTest {
  protected:
    void SetUp() override {
        CliFolderTest::SetUp();
        if (IsSkipped()) return;
        m_source = copyFixture("mpeg1_l3_id3.mp3", "a.mp3");
    }

    std::string m_source;
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

}  // namespace

TEST_F(OptionsCli, HelpVersionAndUsageErrors) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"-h"}, {"cut", "--help"}, {"analyse", "x", "-h"}}) {
        const Outcome r = cli(args);
        EXPECT_EQ(r.code, 0) << args[0];
        EXPECT_EQ(r.err, "");
        for (const char* example : {"splicora-cli analyse --json --summary",
                                    "splicora-cli cut song.mp3 ", "splicora-cli splice "})
            EXPECT_NE(r.out.find(example), std::string::npos) << example;
    }
    for (const char* v : {"-V", "--version"}) {
        const Outcome r = cli({v});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, "splicora-cli " SPLICORA_VERSION_TEXT "\n");
    }
    // Usage errors: exit 2, nothing on stdout, the reason and the usage on stderr.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"bogus"},
        {"analyse"},
        {"analyse", ""},
        {"analyse", m_source, ""},
        {"cut", "", "1", "2"},
        {"splice", ""},
        {"analyse", "--summary=1", m_source},
        {"analyse", "--summary", m_source},
        {"cut", m_source, "1:75", "end"},
        {"cut", m_source, "1", "2.x"},
        {"splice", "--no-clobbers", "r.ini"},
    };
    for (const auto& args : bad) {
        const Outcome r = cli(args);
        const std::string shown = args.empty() ? "(none)" : args[0] + " " + args.back();
        EXPECT_EQ(r.code, 2) << shown;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << shown;
    }
    EXPECT_EQ(names(), std::set<std::string>{"a.mp3"});
}

TEST_F(OptionsCli, TimesPickTheFrameThatHoldsThem) {
    // A time is the sample a gapless player plays then: t x rate + 1105 in
    // the lame files (delay 576 + the decoder's 529), whose frame 1 is the
    // Info frame; t x rate in the ffmpeg Layer II file, which has no encoder
    // tag. Frames hold 1152 samples at 44100 and 24000 Hz, 576 at 11025 Hz.
    const std::string l2 = copyFixture("mpeg2_l2_24k.mp2");   // 209 frames
    const std::string l3 = copyFixture("mpeg25_l3_11k.mp3");  // 195 frames
    const struct {
        std::string file, start, end;
        std::string range;  // the cut's name carries (START-END)
    } cases[] = {
        {m_source, "1.5", "end", "(60-385)"},  // (66150 + 1105) / 1152 = 58.4: audio frame 58
        {m_source, "0:01.5", "0:00:02", "(60-79)"},
        {m_source, "10", "20", "(10-20)"},    // whole numbers stay frame numbers
        {m_source, "1", "99:00", "(1-385)"},  // an end time past the end: the last frame
        {l2, "0.959", "0.96", "(20-21)"},     // 0.96 s starts frame 21 exactly
        {l3, "1.0", "1:00:00", "(23-195)"},   // (11025 + 1105) / 576 = 21.1
    };
    for (const auto& c : cases) {
        const Outcome r = cli({"cut", c.file, c.start, c.end, "--no-record", "--json"});
        EXPECT_NE(r.out.find(c.range), std::string::npos)
            << c.start << " " << c.end << ": " << r.out << r.err;
    }
    // A start time past the end is refused as any start frame out of range.
    const Outcome r = cli({"cut", m_source, "11.0", "end"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("START and END must lie in 1..385"), std::string::npos) << r.err;
}

// The examples of --help, run as written on a 44.1 kHz song.mp3: each
// splice example names the record the cut or export example before it wrote.
TEST_F(OptionsCli, HelpExamplesNameTheRecordsTheirCommandsWrite) {
    fs::copy_file(m_source, m_dir / "song.mp3");
    const std::string help = cli({"--help"}).out;
    const std::string examples = help.substr(help.find("examples:"));
    const auto cwd = fs::current_path();
    fs::current_path(m_dir);
    int spliceExamples = 0;
    for (std::string line : lines(examples)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> args;
        for (std::string w; words >> w;) args.push_back(w);
        if (args.size() < 2 || args[0] != "splicora-cli") continue;
        args.erase(args.begin());
        if (args[0] == "cut" || args[0] == "export") {
            EXPECT_EQ(cli(args).code, 0) << line;
        } else if (args[0] == "splice") {
            ++spliceExamples;
            const std::string record = args[1].substr(1, args[1].size() - 2);  // in quotes
            EXPECT_TRUE(fs::exists(record)) << line;
        }
    }
    fs::current_path(cwd);
    EXPECT_EQ(spliceExamples, 3);  // plain, --from-wav, --reencode
}

TEST_F(OptionsCli, SeveralFilesAsJsonLines) {
    const std::string second = copyFixture("mpeg2_l3_22k.mp3");
    const std::string missing = (m_dir / "missing.mp3").string();
    const Outcome r = cli({"analyse", "--json", "--summary", m_source, missing, second});
    EXPECT_EQ(r.code, 1);  // the highest of the three
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 3u) << r.out;
    const std::string paths[] = {m_source, missing, second};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(
            out[i].rfind(
                "{\"path\":\"" + paths[i] + "\",\"complete\":" + (i == 1 ? "false" : "true"), 0),
            0u)
            << out[i];
        EXPECT_EQ(out[i].find("frame_index"), std::string::npos);
    }
    EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;

    // Without --summary the index is there; as text each file gets a heading.
    EXPECT_NE(cli({"analyse", "--json", m_source}).out.find("\"frame_index\":["),
              std::string::npos);
    const Outcome text = cli({"analyse", m_source, second});
    EXPECT_EQ(text.code, 0);
    EXPECT_EQ(text.out.rfind("==> " + m_source + " <==\n[タグ]\n", 0), 0u);
    EXPECT_NE(text.out.find("\n==> " + second + " <==\n"), std::string::npos);
}

TEST_F(OptionsCli, NoClobberRefusesBeforeWritingAnything) {
    ASSERT_EQ(cli({"cut", m_source, "10", "20"}).code, 0);  // a-(10-20).mp3 and .ini
    const std::string cut = (m_dir / "a-(10-20).mp3").string();
    const std::string record = (m_dir / "a-(10-20).ini").string();
    ASSERT_EQ(cli({"splice", record}).code, 0);  // a-rep.mp3
    const std::string rep = (m_dir / "a-rep.mp3").string();
    const auto before = names();

    const struct {
        std::vector<std::string> args;
        std::string existing;  // the file the refusal names, or empty when it goes ahead
    } cases[] = {
        {{"cut", "-n", m_source, "10", "20"}, cut},
        {{"cut", "--no-clobber", m_source, "10", "20", "--no-record"}, cut},
        {{"splice", "-n", record}, rep},
        {{"splice", record, "--no-clobber", "--json"}, rep},
    };
    for (const auto& c : cases) {
        std::ofstream(c.existing, std::ios::binary) << "keep";
        const Outcome r = cli(c.args);
        EXPECT_EQ(r.code, 1) << c.args[0];
        EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find(c.existing + " already exists"), std::string::npos) << r.err;
        EXPECT_EQ(readFile(c.existing), "keep");
        EXPECT_EQ(names(), before);
    }
    // Only the record exists: -n refuses the cut, unless no record is asked for.
    fs::remove(cut);
    EXPECT_EQ(cli({"cut", "-n", m_source, "10", "20"}).code, 1);
    EXPECT_FALSE(fs::exists(cut));
    EXPECT_EQ(cli({"cut", "-n", m_source, "10", "20", "--no-record"}).code, 0);
    // Without -n an existing output is replaced, as always.
    EXPECT_EQ(cli({"splice", record}).code, 0);
    EXPECT_NE(readFile(rep), "keep");
}

TEST_F(OptionsCli, ResultsOnStdoutMessagesOnStderr) {
    // Refusals print nothing on stdout unless --json asked for the result object.
    const std::vector<std::vector<std::string>> refused = {
        {"cut", m_source, "20", "10"},
        {"analyse", (m_dir / "missing.mp3").string()},
        {"splice", (m_dir / "missing.ini").string()},
    };
    for (const auto& args : refused) {
        const Outcome r = cli(args);
        EXPECT_EQ(r.code, 1) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
        EXPECT_NE(r.err, "") << args[0];
    }
    // -- ends the options: a file whose name starts with a dash.
    fs::copy_file(m_source, m_dir / "-x.mp3");
    const fs::path cwd = fs::current_path();
    fs::current_path(m_dir);
    const Outcome dash = cli({"analyse", "--json", "--summary", "--", "-x.mp3"});
    fs::current_path(cwd);
    EXPECT_NE(dash.out.find("\"complete\":true"), std::string::npos) << dash.err;
    // A result that cannot be written is a failure.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"analyse", "--json", m_source}, {"--version"}, {"--help"}}) {
        const Outcome full = cli(args, "/dev/full");
        EXPECT_NE(full.code, 0) << args[0];
        EXPECT_NE(full.err.find("standard output"), std::string::npos) << full.err;
    }
}
