// Runs splicora-cli, or any shell command line, as a separate process, as a
// shell would, for the command-line tests.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace splicora::cli::test_support {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct ShellOutcome {
    int status = -1;  // as from wait()
    std::string out;
    // The exit code, or -1 when a signal ended the command.
    int exitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

// Runs a shell command line and reads its stdout whole.
inline ShellOutcome runShell(const std::string& command) {
    ShellOutcome r;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    r.status = ::pclose(p);
    return r;
}

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the program with args; stderr goes to errFile and is read back from
// there. With outFile, stdout goes there instead of into Outcome::out.
inline Outcome runCli(const std::vector<std::string>& args, const std::string& errFile,
                      const std::string& outFile = {}) {
    std::string cmd = quote(SPLICORA_CLI);
    for (const auto& a : args) cmd += " " + quote(a);
    cmd += " 2>" + quote(errFile);
    if (!outFile.empty()) cmd += " >" + quote(outFile);
    const ShellOutcome shell = runShell(cmd);
    return {shell.exitCode(), shell.out, readFile(errFile)};
}

}  // namespace splicora::cli::test_support
