// The language of the command line's messages: Japanese under a ja_* locale,
// English otherwise.
//
// The core modules write their log lines in Japanese (the window shows them
// as they are, and --json's "log" carries them unchanged). Right before the
// command line prints a line for a person (on stderr, as a command's text
// result, or as a JSON error's "message"), it passes the line through
// localized(): under Japanese the line comes back byte for byte; otherwise
// the line is matched against the Japanese templates of messageTemplates()
// (a core text with {1}, {2}, ... where values are put in, {path} where a path
// is) and the template's English form from the message catalogue (gettext,
// domain "splicora", built from po/en.po) is filled with the line's values,
// the numbered ones themselves localized (a reason in brackets). The English
// form may name the command's file as {file}. A line that matches no
// template (the command line's own English lines) is printed as it is.
//
// To add a message: add its Japanese template to messageTemplates()
// (message_templates.cpp), its msgid and English msgstr to po/en.po; the
// catalogue test (cli.Messages*) fails until both agree.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace splicora::cli {

enum class Language { Japanese, English };

// The language the environment asks for: the first non-empty of LC_ALL,
// LC_MESSAGES and LANG, Japanese when it names ja (ja, ja_JP.UTF-8, ...).
// Whether that locale is installed does not matter.
Language languageFromEnvironment();

// Chooses the language from the environment and, for English, opens the
// catalogue: beside the program in the build tree (locale/), else in
// ../share/locale from the program's folder. Called once, first thing.
void initMessages();

// Sets the language (and the catalogue's folder, when not empty) directly:
// for tests.
void setMessageLanguage(Language language, const std::string& catalogueDir = {});
Language messageLanguage();

// The file the running command works on, named in English messages that
// would otherwise not say which file they are about.
void setMessageFile(std::string path);

// One line in the chosen language. A line that is not one of the templates
// but ends in one after "...: " (a command's prefix) has that part localized.
std::string localized(std::string_view line);

// Every line of text (ending in LF or CR LF) localized, line ends kept.
std::string localizedText(std::string_view text);

// The Japanese templates (the catalogue's msgids), each once.
const std::vector<std::string>& messageTemplates();
// Those of them that are only parts of a line (a time, a list), localized
// only inside a line's value, never as a line of their own.
const std::vector<std::string>& messagePieces();

// The catalogue's English form of a template; the template itself when the
// catalogue has none (or the language is Japanese).
std::string catalogueText(const std::string& msgid);

}  // namespace splicora::cli
