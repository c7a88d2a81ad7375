#include "messages.h"

#include <libintl.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace splicora::cli {

namespace {

constexpr const char* kDomain = "splicora";
// What {file} says when the command named no file.
constexpr std::string_view kNoFile = "the file";
// Values are localized in turn (a reason inside a line); no deeper than this.
constexpr int kMaxDepth = 4;

Language g_language = Language::Japanese;
std::string g_file;

// A placeholder's name: {1}, {path}, ... (letters and digits).
bool isPlaceholderName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
    });
}

// A template cut at its placeholders: literals[0] names[0] literals[1] ...
struct Parsed {
    std::string msgid;
    std::vector<std::string> literals;
    std::vector<std::string> names;
    size_t literalBytes = 0;
    bool piece = false;
};

Parsed parse(const std::string& msgid, bool piece) {
    Parsed p{msgid, {std::string()}, {}, 0, piece};
    for (size_t i = 0; i < msgid.size(); ++i) {
        const size_t close = msgid[i] == '{' ? msgid.find('}', i) : std::string::npos;
        if (close != std::string::npos &&
            isPlaceholderName(std::string_view(msgid).substr(i + 1, close - i - 1))) {
            p.names.push_back(msgid.substr(i + 1, close - i - 1));
            p.literals.emplace_back();
            i = close;
            continue;
        }
        p.literals.back() += msgid[i];
        ++p.literalBytes;
    }
    return p;
}

// The templates, the most specific (most fixed text) first.
const std::vector<Parsed>& parsedTemplates() {
    static const std::vector<Parsed> all = [] {
        const std::vector<std::string>& pieces = messagePieces();
        std::vector<Parsed> v;
        for (const std::string& t : messageTemplates())
            v.push_back(parse(t, std::find(pieces.begin(), pieces.end(), t) != pieces.end()));
        std::stable_sort(v.begin(), v.end(), [](const Parsed& a, const Parsed& b) {
            return a.literalBytes > b.literalBytes;
        });
        return v;
    }();
    return all;
}

// Matches line from pos against the literals from k on, each placeholder
// taking at least one byte; the values go to values.
bool matchFrom(std::string_view line, size_t pos, const Parsed& t, size_t k,
               std::vector<std::string_view>& values) {
    const std::string& lit = t.literals[k];
    if (k + 1 == t.literals.size()) {
        // The last literal ends the line.
        if (line.size() < pos + 1 + lit.size() || !line.ends_with(lit)) return false;
        values.push_back(line.substr(pos, line.size() - lit.size() - pos));
        return true;
    }
    for (size_t at = line.find(lit, pos + 1); at != std::string_view::npos;
         at = line.find(lit, at + 1)) {
        values.push_back(line.substr(pos, at - pos));
        if (matchFrom(line, at + lit.size(), t, k + 1, values)) return true;
        values.pop_back();
    }
    return false;
}

bool matches(std::string_view line, const Parsed& t, std::vector<std::string_view>& values) {
    values.clear();
    if (!line.starts_with(t.literals[0])) return false;
    if (t.literals.size() == 1) return line.size() == t.literals[0].size();
    return matchFrom(line, t.literals[0].size(), t, 1, values);
}

std::optional<std::string> translateWhole(std::string_view line, int depth);

// The English form with its placeholders filled: {file} with the command's
// file, a numbered value localized in turn, a path as it is.
std::string fill(const std::string& english, const Parsed& t,
                 const std::vector<std::string_view>& values, int depth) {
    std::string out;
    for (size_t i = 0; i < english.size(); ++i) {
        const size_t close = english[i] == '{' ? english.find('}', i) : std::string::npos;
        if (close != std::string::npos) {
            const std::string name = english.substr(i + 1, close - i - 1);
            const auto at = std::find(t.names.begin(), t.names.end(), name);
            if (name == "file") {
                out += g_file.empty() ? std::string(kNoFile) : g_file;
                i = close;
                continue;
            }
            if (at != t.names.end()) {
                const std::string_view v = values[static_cast<size_t>(at - t.names.begin())];
                const bool numbered = name.find_first_not_of("0123456789") == std::string::npos;
                const std::optional<std::string> l =
                    numbered ? translateWhole(v, depth + 1) : std::nullopt;
                out += l ? *l : std::string(v);
                i = close;
                continue;
            }
        }
        out += english[i];
    }
    return out;
}

// The line localized when it is one of the templates (at depth 0, a whole
// line; deeper, a value inside one, which may also be a piece).
std::optional<std::string> translateWhole(std::string_view line, int depth) {
    if (depth > kMaxDepth || line.empty()) return std::nullopt;
    std::vector<std::string_view> values;
    for (const Parsed& t : parsedTemplates()) {
        if ((t.piece && depth == 0) || !matches(line, t, values)) continue;
        const std::string english = catalogueText(t.msgid);
        if (english == t.msgid) continue;
        return fill(english, t, values, depth);
    }
    return std::nullopt;
}

void openCatalogue(const std::string& dir) {
    // gettext translates nothing under the C locale; the built-in C.UTF-8
    // locale (present whatever is installed) with the language named
    // explicitly makes it read the English catalogue.
    if (!std::setlocale(LC_MESSAGES, "C.UTF-8")) std::setlocale(LC_MESSAGES, "C.utf8");
    ::setenv("LANGUAGE", "en", 1);
    ::bindtextdomain(kDomain, dir.c_str());
    ::bind_textdomain_codeset(kDomain, "UTF-8");
}

// The catalogue's folder: locale/ beside the program (the build tree), else
// ../share/locale from its folder (the installed program).
std::string catalogueDir() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "/usr/share/locale";
    const std::filesystem::path beside = exe.parent_path() / "locale";
    if (std::filesystem::exists(beside / "en" / "LC_MESSAGES" / (std::string(kDomain) + ".mo"), ec))
        return beside.string();
    return (exe.parent_path().parent_path() / "share" / "locale").string();
}

}  // namespace

Language languageFromEnvironment() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (!v || !*v) continue;
        const std::string_view value(v);
        const bool japanese = value.starts_with("ja") && (value.size() == 2 || value[2] == '_' ||
                                                          value[2] == '.' || value[2] == '@');
        return japanese ? Language::Japanese : Language::English;
    }
    return Language::English;
}

void initMessages() {
    const Language language = languageFromEnvironment();
    setMessageLanguage(language, language == Language::English ? catalogueDir() : std::string());
}

void setMessageLanguage(Language language, const std::string& catalogueDir) {
    g_language = language;
    if (!catalogueDir.empty()) openCatalogue(catalogueDir);
}

Language messageLanguage() { return g_language; }

void setMessageFile(std::string path) { g_file = std::move(path); }

std::string catalogueText(const std::string& msgid) {
    if (g_language == Language::Japanese) return msgid;
    return ::dgettext(kDomain, msgid.c_str());
}

std::string localized(std::string_view line) {
    if (g_language == Language::Japanese) return std::string(line);
    if (auto t = translateWhole(line, 0)) return *t;
    // "command: path: " and a core line.
    for (size_t at = line.find(": "); at != std::string_view::npos; at = line.find(": ", at + 1)) {
        if (auto t = translateWhole(line.substr(at + 2), 0))
            return std::string(line.substr(0, at + 2)) + *t;
    }
    return std::string(line);
}

std::string localizedText(std::string_view text) {
    if (g_language == Language::Japanese) return std::string(text);
    std::string out;
    while (!text.empty()) {
        size_t end = text.find('\n');
        const std::string_view full = text.substr(0, end);
        std::string_view line = full;
        const bool cr = line.ends_with('\r');
        if (cr) line.remove_suffix(1);
        out += localized(line);
        if (cr) out += '\r';
        if (end == std::string_view::npos) break;
        out += '\n';
        text.remove_prefix(end + 1);
    }
    return out;
}

}  // namespace splicora::cli
