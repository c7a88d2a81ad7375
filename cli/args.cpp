/*
 * Reads a sub-command's arguments into an Arguments: long and short options, bundled short flags,
 * values given inline or as the next argument, and `--` to end options, with everything else an
 * operand. readArguments first resets out and picks the usage-error style, then adds the common
 * options to the command's own and walks args once. It then checks the operands against their
 * names. Only when every check passes does it set quiet() and the message file. Options are kept
 * in order as name and value pairs, so has() matches any appearance and value() returns the last
 * one.
 */
#include "args.h"

#include <cmath>
#include <cstdlib>

#include "commands.h"
#include "error_codes.h"
#include "messages.h"
#include "progress.h"

namespace splicora::cli {

namespace {

// A lone "-" and "-5" are operands, while "-q" is an option; "--" passes here and is handled by
// the caller.
bool isOptionLike(const std::string& a) {
    return a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9');
}

// Options every command takes besides its own.
constexpr Option kCommon[] = {{"quiet", 'q'}};

// True when args holds arg before any `--`.
bool givesBeforeEnd(const std::vector<std::string>& args, std::string_view arg) {
    // Compares the raw text without parsing, so only the exact spelling counts: "--json=1" does
    // not match "--json".
    for (const auto& a : args) {
        if (a == "--") return false;
        if (a == arg) return true;
    }
    return false;
}

const Option* findLong(const std::vector<Option>& options, std::string_view name) {
    for (const auto& o : options)
        if (o.name == name) return &o;
    return nullptr;
}

const Option* findShort(const std::vector<Option>& options, char c) {
    for (const auto& o : options)
        if (o.shortName != 0 && o.shortName == c) return &o;
    return nullptr;
}

}  // namespace

bool Arguments::has(std::string_view option) const {
    for (const auto& [name, value] : m_options)
        if (name == option) return true;
    return false;
}

std::optional<std::string> Arguments::value(std::string_view option) const {
    // A flag without a value is stored with an empty string, so value() gives "" for it rather
    // than nothing.
    std::optional<std::string> last;
    for (const auto& [name, value] : m_options)
        if (name == option) last = value;
    return last;
}

int readArguments(const std::vector<std::string>& args, std::string_view command,
                  const std::vector<Option>& ownOptions,
                  const std::vector<std::string_view>& operands, Arguments& out) {
    out = Arguments();
    // A command that answers in JSON answers a usage error in JSON too.
    setJsonUsageErrors(findLong(ownOptions, "json") && givesBeforeEnd(args, "--json"));
    std::vector<Option> options = ownOptions;
    options.insert(options.end(), std::begin(kCommon), std::end(kCommon));
    const std::string cmd(command);
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded || !isOptionLike(a)) {
            out.m_operands.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        // The value of an option that takes one: after '=' or the next argument.
        const auto takeValue = [&](const Option& o, std::optional<std::string> inline_) -> int {
            if (inline_) {
                out.m_options.emplace_back(o.name, *inline_);
                return 0;
            }
            if (i + 1 >= args.size())
                return usageError(cmd + ": --" + std::string(o.name) + " needs a value");
            out.m_options.emplace_back(o.name, args[++i]);
            return 0;
        };
        if (a.rfind("--", 0) == 0) {
            const size_t eq = a.find('=');
            // For "--out=x", eq is 5 and the count is 3, giving "out". With no '=', npos takes the
            // rest of the string.
            const std::string name = a.substr(2, eq == std::string::npos ? eq : eq - 2);
            const Option* o = findLong(options, name);
            if (!o) return usageError(cmd + ": unknown option: " + a);
            std::optional<std::string> inline_;
            if (eq != std::string::npos) inline_ = a.substr(eq + 1);
            if (o->takesValue) {
                if (const int bad = takeValue(*o, inline_)) return bad;
            } else if (inline_) {
                return usageError(cmd + ": --" + name + " takes no value");
            } else {
                out.m_options.emplace_back(o->name, std::string());
            }
            continue;
        }
        // Short options, which may be bundled (-nj); one that takes a value
        // ends the bundle and takes the rest of it, or the next argument.
        for (size_t k = 1; k < a.size(); ++k) {
            const Option* o = findShort(options, a[k]);
            if (!o) return usageError(cmd + ": unknown option: -" + std::string(1, a[k]));
            if (o->takesValue) {
                std::optional<std::string> rest;
                if (k + 1 < a.size()) rest = a.substr(k + 1);
                if (const int bad = takeValue(*o, rest)) return bad;
                break;
            }
            out.m_options.emplace_back(o->name, std::string());
        }
    }

    // With {"FILE..."} and arguments a b c, the loop below needs at least one operand, and repeats
    // allows the other two.
    const bool repeats = !operands.empty() && operands.back().ends_with("...");
    for (size_t k = 0; k < operands.size(); ++k) {
        std::string name(operands[k]);
        if (name.ends_with("...")) name.resize(name.size() - 3);
        if (k >= out.m_operands.size()) return usageError(cmd + ": " + name + " is missing");
    }
    if (!repeats && out.m_operands.size() > operands.size())
        return usageError(cmd + ": unexpected argument: " + out.m_operands[operands.size()]);
    for (size_t k = 0; k < out.m_operands.size(); ++k) {
        if (!out.m_operands[k].empty()) continue;
        // Operands beyond the named ones report the last name, so an empty third file under
        // "FILE..." reads "FILE is empty". operands is never empty here, because extras were
        // refused above.
        std::string name(operands[std::min(k, operands.size() - 1)]);
        if (name.ends_with("...")) name.resize(name.size() - 3);
        return usageError(cmd + ": " + name + " is empty");
    }
    setQuiet(out.has("quiet"));
    // FILE or RECORD: what the messages name as the command's file.
    if (!out.m_operands.empty()) setMessageFile(out.m_operands.front());
    return 0;
}

bool asksForHelp(const std::vector<std::string>& args) {
    return givesBeforeEnd(args, "-h") || givesBeforeEnd(args, "--help");
}

std::optional<double> decimalNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    // The whole text must be consumed, so "2.5x" is refused. "inf" and "nan" parse but fail
    // isfinite.
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace splicora::cli
