// The message catalogue and the matching of the core's lines to it: every
// template the code knows has its English form in po/en.po (and no other
// entries are there), and lines come out right in both languages.
#include "messages.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>

using namespace splicora::cli;

namespace {

// The entries of a .po file: msgid to msgstr, each string's pieces joined.
std::map<std::string, std::string> readPo(const std::string& path) {
    std::ifstream in(path);
    std::map<std::string, std::string> entries;
    std::string line, id, str, *current = nullptr;
    const auto unquote = [](const std::string& q) {
        std::string s;
        for (size_t i = 1; i + 1 < q.size(); ++i) {
            if (q[i] == '\\' && i + 2 < q.size()) {
                ++i;
                s += q[i] == 'n' ? '\n' : q[i];
            } else {
                s += q[i];
            }
        }
        return s;
    };
    const auto finish = [&] {
        if (!id.empty()) entries[id] = str;
        id.clear(), str.clear(), current = nullptr;
    };
    while (std::getline(in, line)) {
        if (line.rfind("msgid ", 0) == 0) {
            finish();
            id = unquote(line.substr(6)), current = &id;
        } else if (line.rfind("msgstr ", 0) == 0) {
            str = unquote(line.substr(7)), current = &str;
        } else if (line.rfind("\"", 0) == 0 && current) {
            *current += unquote(line);
        }
    }
    finish();
    return entries;
}

// The placeholders of a text: {1}, {path}, ...
std::multiset<std::string> placeholders(const std::string& text) {
    static const std::regex name(R"(\{[0-9a-z]+\})");
    std::multiset<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), name);
         it != std::sregex_iterator(); ++it)
        out.insert(it->str());
    return out;
}

TEST(Messages, CatalogueHasEveryTemplateAndNoOther) {
    const auto po = readPo(SPLICORA_SOURCE_DIR "/po/en.po");
    const auto& templates = messageTemplates();
    for (const std::string& t : templates) {
        const auto it = po.find(t);
        ASSERT_NE(it, po.end()) << "no entry in po/en.po for the template: " << t;
        EXPECT_FALSE(it->second.empty()) << "no English for: " << t;
        // The same values go in; the English may also name the file.
        std::multiset<std::string> english = placeholders(it->second);
        english.erase("{file}");
        EXPECT_EQ(english, placeholders(t)) << t << "\n" << it->second;
    }
    const std::set<std::string> known(templates.begin(), templates.end());
    for (const auto& [id, str] : po)
        EXPECT_TRUE(known.count(id)) << "po/en.po has an entry no template uses: " << id;
}

class English : public ::testing::Test {
  protected:
    void SetUp() override {
        setMessageLanguage(Language::English, SPLICORA_LOCALE_DIR);
        setMessageFile("/music/a.mp3");
    }
    void TearDown() override {
        setMessageLanguage(Language::Japanese);
        setMessageFile({});
    }
};

TEST_F(English, CompiledCatalogueTranslatesEveryTemplate) {
    for (const std::string& t : messageTemplates()) EXPECT_NE(catalogueText(t), t) << t;
}

TEST_F(English, LinesAreMatchedToTheirTemplates) {
    struct Case {
        const char* japanese;
        const char* english;
    };
    const Case cases[] = {
        // The file named where the line does not, the reason localized.
        {"ファイルを開けません。解析を中断します。(ファイルが見つかりません)",
         "Cannot open /music/a.mp3. The analysis stops. (no such file)"},
        // A reason of the system's own stays as it is.
        {"ファイルを開けません。変更を中止します。(Input/output error)",
         "Cannot open /music/a.mp3. Nothing was changed. (Input/output error)"},
        // A path is kept byte for byte, even where it holds a template's words.
        {"/music/歌と声(3分5秒).mp3に取り出しました", "Cut out to /music/歌と声(3分5秒).mp3"},
        {"取り出し元のファイルが見つかりません。置き換えを中止します。(/a/x.mp3、/b/x.mp3)",
         "The source file was not found. The write-back stops. (/a/x.mp3, /b/x.mp3)"},
        // A list of items, each localized.
        {"書き戻すファイルのID3v2タグ(417バイト)とXingフレームとID3v1タグを除きました",
         "Left out the edited cut's ID3v2 tag (417 bytes) and Xing frame and ID3v1 tag"},
        {"継ぎ目2(1分5秒): 3フレームを無音にしました", "Seam 2 (1 min 5 s): silenced 3 frame(s)"},
        {"123フレーム目に想定外のヘッダー情報があります。",
         "/music/a.mp3: frame 123 has an unexpected header."},
        {"INIファイルを読み込めません。置き換えを中止します。(7行目の値を読み込めません)",
         "Cannot read the cut record /music/a.mp3. The write-back stops. "
         "(cannot read the value on line 7)"},
        // A command's prefix before a core line.
        {"analyse: /music/a.mp3: ファイルの読み込みに失敗しました。解析を中断します。",
         "analyse: /music/a.mp3: Reading /music/a.mp3 failed. The analysis stops."},
        // The command line's own English, and a piece alone, stay as they are.
        {"cut: START is no frame number or time: x", "cut: START is no frame number or time: x"},
        {"3分5秒", "3分5秒"},
    };
    for (const Case& c : cases) EXPECT_EQ(localized(c.japanese), c.english);
    EXPECT_EQ(localizedText("置き換え処理 1/3 start\r\n置き換え処理 2/3  end\r\n"),
              "Replacing 1/3 start\r\nReplacing 2/3 end\r\n");
}

TEST(Messages, JapaneseComesBackByteForByte) {
    setMessageLanguage(Language::Japanese);
    for (const std::string& t : messageTemplates()) EXPECT_EQ(localized(t), t);
    const std::string log = "置き換え処理 1/3 start\r\n/a/x.mp3に取り出しました\r\n";
    EXPECT_EQ(localizedText(log), log);
}

TEST(Messages, LanguageFromTheFirstVariableSet) {
    struct Case {
        const char *lcAll, *lcMessages, *lang;
        Language want;
    };
    const Language ja = Language::Japanese, en = Language::English;
    const Case cases[] = {
        {nullptr, nullptr, nullptr, en},       {nullptr, nullptr, "C", en},
        {nullptr, nullptr, "ja_JP.UTF-8", ja}, {nullptr, nullptr, "ja", ja},
        {nullptr, nullptr, "jv_ID.UTF-8", en}, {"C.UTF-8", nullptr, "ja_JP.UTF-8", en},
        {"", nullptr, "ja_JP.UTF-8", ja},      {nullptr, "ja_JP.UTF-8", "C", ja},
        {"", "", "ja_JP@cjknarrow", ja},       {"en_GB.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", en},
    };
    for (const Case& c : cases) {
        for (const auto& [name, value] :
             {std::pair{"LC_ALL", c.lcAll}, std::pair{"LC_MESSAGES", c.lcMessages},
              std::pair{"LANG", c.lang}})
            value ? ::setenv(name, value, 1) : ::unsetenv(name);
        EXPECT_EQ(languageFromEnvironment(), c.want)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

}  // namespace
