// The command line's language, run as a separate process under each way of
// naming a locale: Japanese under ja_* (today's texts, byte for byte),
// English otherwise, refusals naming the file; --json's log stays Japanese in
// every locale while its error message follows the locale. ja_JP need not be
// installed for this.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_folder_test.h"
#include "json.h"

using namespace splicora::cli;
using namespace splicora::cli::test_support;

namespace {

struct LocaleCase {
    const char* env;  // the locale variables the program is run with
    bool japanese;    // the language they ask for
};

const LocaleCase kCases[] = {
    {"", false},
    {"LANG=C", false},
    {"LANG=en_US.UTF-8", false},
    {"LANG=ja_JP.UTF-8", true},
    {"LANG=ja", true},
    {"LANG=ja_JP.UTF-8 LC_ALL=C", false},
    {"LANG=C LC_ALL=ja_JP.UTF-8", true},
    {"LANG=C LC_MESSAGES=ja_JP.UTF-8", true},
    {"LANG=ja_JP.UTF-8 LC_MESSAGES=en_US.UTF-8", false},
    {"LC_ALL= LC_MESSAGES= LANG=ja_JP.eucJP", true},
    {"LC_ALL=fr_FR.UTF-8 LANG=ja_JP.UTF-8", false},
};

// A JSON member as the program writes it: "name":"value".
std::string member(const std::string& name, const std::string& value) {
    const std::string o = JsonObject().add(name, value).str();
    return o.substr(1, o.size() - 2);
}

class LocaleCli : public CliFolderTest {
  protected:
    // Runs the program with only the case's locale variables set.
    Outcome run(const LocaleCase& c, const std::vector<std::string>& args) {
        std::string cmd = "env -u LC_ALL -u LC_MESSAGES -u LANG -u LANGUAGE " + std::string(c.env) +
                          " " + quote(SPLICORA_CLI);
        for (const auto& a : args) cmd += " " + quote(a);
        const ShellOutcome r = runShell(cmd + " 2>" + quote(errFile()));
        return {r.exitCode(), r.out, readFile(errFile())};
    }
};

TEST_F(LocaleCli, MessagesFollowTheLocaleAndNameTheFile) {
    const std::string source = copyFixture("mpeg1_l3_id3.mp3", "a.mp3");
    const std::string gone = (m_dir / "gone.mp3").string();
    const std::string cut = (m_dir / "a-(1-10).mp3").string();
    const std::string openLine =
        "ファイルを開けません。解析を中断します。(ファイルが見つかりません)";
    const std::string openEnglish = "Cannot open " + gone + ". The analysis stops. (no such file)";
    for (const LocaleCase& c : kCases) {
        SCOPED_TRACE(c.env);
        const std::string line = c.japanese ? openLine : openEnglish;

        // A refusal on stderr: the command line's own line, then the core's.
        const Outcome refused = run(c, {"cut", gone, "1", "10"});
        EXPECT_EQ(refused.code, 1);
        EXPECT_EQ(refused.err, "splicora-cli: cut: the analysis of " + gone +
                                   " did not complete; nothing was cut\n" + line + "\n");

        // --json: the log as the core wrote it, the message in the language.
        const Outcome json = run(c, {"analyse", "--json", gone});
        EXPECT_EQ(json.code, 1);
        EXPECT_NE(json.out.find(member("log", openLine + "\r\n")), std::string::npos) << json.out;
        EXPECT_NE(json.out.find(member("message", line)), std::string::npos) << json.out;
        EXPECT_EQ(json.err, "splicora-cli: analyse: " + gone + ": " + line + "\n");

        // The other commands' refusals of a missing file, each naming it.
        const std::string record = (m_dir / "gone.ini").string();
        const struct {
            std::vector<std::string> args;
            std::string japanese, english;
        } refusals[] = {
            {{"gain", gone, "1", "2", "3"},
             "ファイルを開けません。変更を中止します。(ファイルが見つかりません)\n",
             "Cannot open " + gone + ". Nothing was changed. (no such file)\n"},
            {{"split", gone, "--every", "1"},
             "splicora-cli: split: " + gone + ": ファイルが見つかりません; nothing was written\n",
             "splicora-cli: split: " + gone + ": no such file; nothing was written\n"},
            {{"splice", record},
             "INIファイルを読み込めません。置き換えを中止します。(ファイルが見つかりません)\n",
             "Cannot read the cut record " + record + ". The write-back stops. (no such file)\n"},
        };
        for (const auto& r : refusals) {
            const Outcome o = run(c, r.args);
            EXPECT_EQ(o.code, 1) << r.args[0];
            EXPECT_EQ(o.err, c.japanese ? r.japanese : r.english);
        }

        // A command's text result.
        const Outcome done = run(c, {"cut", source, "1", "10"});
        EXPECT_EQ(done.code, 0);
        EXPECT_EQ(done.out, c.japanese ? cut + "に取り出しました\n" : "Cut out to " + cut + "\n");
        std::filesystem::remove(cut);
        std::filesystem::remove(m_dir / "a-(1-10).ini");
    }
}

// The analysis's text report: its headings, panes and log in the language.
TEST_F(LocaleCli, AnalysisReportInEachLanguage) {
    const std::string source = copyFixture("mpeg1_l3_128.mp3", "b.mp3");
    const Outcome ja = run({"LANG=ja_JP.UTF-8", true}, {"analyse", source});
    const Outcome en = run({"LANG=C", false}, {"analyse", source});
    ASSERT_EQ(ja.code, 0);
    ASSERT_EQ(en.code, 0);
    for (const char* text :
         {"[タグ]\nID3v1タグ         :なし\n", "[Mpeg Audio 情報]\n", "演奏時間          ：",
          "[処理ログ]\nMpeg Audio情報取得\n", "フレーム解析終了\n"})
        EXPECT_NE(ja.out.find(text), std::string::npos) << text << "\n" << ja.out;
    for (const std::string& text :
         {std::string("[Tags]\nID3v1 tag         : no\n"),
          std::string("[MPEG audio information]\n"), std::string("Bitrate           : 128 kb/s\n"),
          std::string(" min "), "[Log]\nReading the MPEG audio information of " + source + "\n",
          std::string("Frame scan finished\n")})
        EXPECT_NE(en.out.find(text), std::string::npos) << text << "\n" << en.out;
    // Nothing Japanese is left in the English report.
    for (const unsigned char ch : en.out) EXPECT_LT(ch, 0x80) << en.out;
}

}  // namespace
