// The command line against a player: the typed fields of `analyse --json`
// against ffprobe and ffmpeg's gapless decode, and times against the place
// where ffmpeg's gapless decode puts a click.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli_folder_test.h"

using namespace splicora::cli::test_support;

namespace {

// The fixtures are the stream model's (SPLICORA_FIXTURE_DIR names their folder here).
class StreamCli : public CliFolderTest {
  protected:
    std::string fixture(const std::string& name) const { return (m_fixtures / name).string(); }
};

// The text of member key's value in a flat JSON line (a number, a word or a
// quoted string without its quotes).
std::string member(const std::string& json, const std::string& key) {
    const std::string k = "\"" + key + "\":";
    const size_t at = json.find(k);
    if (at == std::string::npos) return "(missing)";
    size_t from = at + k.size();
    if (json[from] == '"') return json.substr(from + 1, json.find('"', from + 1) - from - 1);
    return json.substr(from, json.find_first_of(",}", from) - from);
}

std::string shell(const std::string& command) {
    std::string out = runShell(command).out;
    while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
    return out;
}

// ffmpeg's gapless decode of the file as 16-bit mono samples.
std::vector<int16_t> decodeMono(const std::string& path) {
    const std::string raw =
        runShell("ffmpeg -nostdin -loglevel error -i " + quote(path) + " -ac 1 -f s16le -").out;
    std::vector<int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

}  // namespace

TEST_F(StreamCli, TypedFieldsAgreeWithFfprobeAndTheGaplessDecode) {
    const struct {
        const char* file;
        const char* version;
        int layer;
        const char* vbr;
        const char* complete;  // the analysis stops on this VBR file
    } cases[] = {
        {"cbr.mp3", "1", 3, "false", "true"},
        {"vbr.mp3", "1", 3, "true", "false"},
        {"mpeg2_mono.mp3", "2", 3, "false", "true"},
        {"l2.mp2", "1", 2, "false", "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = fixture(c.file);
        const Outcome r = cli({"analyse", path, "--json", "--summary"});
        EXPECT_EQ(member(r.out, "complete"), c.complete);
        EXPECT_EQ(member(r.out, "version"), c.version);
        EXPECT_EQ(member(r.out, "layer"), std::to_string(c.layer));
        EXPECT_EQ(member(r.out, "vbr"), c.vbr);
        const std::string probe = shell(
            "ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate,channels -of "
            "csv=p=0 " +
            quote(path));
        EXPECT_EQ(member(r.out, "sample_rate") + "," + member(r.out, "channels"), probe);
        // ffmpeg's decode, trimmed as a player trims it, in 16-bit samples.
        const std::string bytes =
            shell("ffmpeg -nostdin -loglevel error -i " + quote(path) + " -f s16le - | wc -c");
        const double decoded = std::stod(bytes) / 2 / std::stoi(member(r.out, "channels")) /
                               std::stoi(member(r.out, "sample_rate"));
        EXPECT_NEAR(std::stod(member(r.out, "duration_seconds")), decoded, 0.001);
    }
}

TEST_F(StreamCli, TagsAndOffsetsOfATaggedFile) {
    const Outcome r = cli({"analyse", fixture("tagged.mp3"), "--json", "--summary"});
    EXPECT_NE(r.out.find(R"("tags":{"title":"Tone Étude","artist":"Test Artist",)"
                         R"("album":"Fixtures","track":"3/12"})"),
              std::string::npos)
        << r.out;
    // The first frame starts right after the ID3v2 tag: its size field + 10.
    const std::string head = readFile(fixture("tagged.mp3")).substr(0, 10);
    const int tagLength = 10 + (head[6] << 21 | head[7] << 14 | head[8] << 7 | head[9]);
    EXPECT_EQ(member(r.out, "first_frame_offset"), std::to_string(tagLength));
    EXPECT_EQ(member(r.out, "encoder_delay"), "576");

    const Outcome text = cli({"analyse", fixture("click.wav"), "--json", "--summary"});
    EXPECT_EQ(member(text.out, "sample_rate"), "null");
    EXPECT_NE(text.out.find(R"("tags":{})"), std::string::npos);
}

// A click at 1.000 s: `cut FILE 1.0 end` starts at the frame that holds the
// decoder sample where ffmpeg's gapless decode puts the click, its skip
// (ffprobe's start time) added back.
TEST_F(StreamCli, ATimeStartsAtTheFrameWhereAPlayerPlaysIt) {
    const struct {
        const char* file;
        int rate, spf;
    } cases[] = {{"click.mp3", 44100, 1152}, {"click_22k.mp3", 22050, 576}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string source = copyFixture(c.file);
        const std::vector<int16_t> pcm = decodeMono(source);
        size_t click = 0;
        for (size_t i = 0; i < pcm.size(); ++i)
            if (std::abs(pcm[i]) > std::abs(pcm[click])) click = i;
        ASSERT_NEAR(double(click), c.rate * 1.0, 2);
        const double start =
            std::stod(shell("ffprobe -v error -show_entries stream=start_time "
                            "-of csv=p=0 " +
                            quote(source)));
        const auto skip = static_cast<int64_t>(std::lround(start * c.rate));
        // Frame 1 is the encoder's header frame; audio frame k is frame k + 2.
        const int64_t want = 2 + (int64_t(click) + skip) / c.spf;

        const Outcome cut = cli({"cut", source, "1.0", "end", "--json"});
        ASSERT_EQ(cut.code, 0) << cut.err;
        const std::string name = member(cut.out, "cut_path");
        const size_t open = name.rfind("-(");
        ASSERT_NE(open, std::string::npos) << name;
        EXPECT_EQ(std::stoll(name.substr(open + 2)), want) << name;
    }
}
