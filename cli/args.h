// The one argument reader every sub-command uses: options (long, short, with
// or without a value), `--` to end them, and the operands the command names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace splicora::cli {

// One option a command takes: `--name`, and `-s` when it has a short form.
// An option with a value takes it as `--name VALUE`, `--name=VALUE` or `-s VALUE`.
struct Option {
    std::string_view name;
    char shortName = 0;
    bool takesValue = false;
};

// What a command was given, once its arguments have been read.
class Arguments {
  public:
    bool has(std::string_view option) const;
    // The value of the option's last appearance.
    std::optional<std::string> value(std::string_view option) const;
    const std::vector<std::string>& operands() const { return m_operands; }
    const std::string& operand(size_t i) const { return m_operands.at(i); }

  private:
    friend int readArguments(const std::vector<std::string>&, std::string_view,
                             const std::vector<Option>&, const std::vector<std::string_view>&,
                             Arguments&);
    std::vector<std::pair<std::string, std::string>> m_options;  // name and value, in order
    std::vector<std::string> m_operands;
};

// Reads args for command against its options and operand names ("FILE",
// "START"; a last name ending in "..." takes one or more). An argument that
// starts with '-' followed by a digit is an operand (a negative number), and
// so is every argument after `--`. Every operand must be given and non-empty.
// Every command also takes -q/--quiet, which sets quiet() (progress.h), and a
// command with a --json option that was given it answers a usage error in
// JSON too. Returns 0 when the arguments are right, else prints the usage
// error and returns its exit code.
int readArguments(const std::vector<std::string>& args, std::string_view command,
                  const std::vector<Option>& options, const std::vector<std::string_view>& operands,
                  Arguments& out);

// True when args asks for help before any `--`.
bool asksForHelp(const std::vector<std::string>& args);

// A finite decimal number written whole ("-6", "2.5", "1e3"), or nothing.
std::optional<double> decimalNumber(const std::string& text);

}  // namespace splicora::cli
