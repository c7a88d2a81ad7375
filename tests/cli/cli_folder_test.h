// A command-line test with a folder of its own for what the commands write,
// removed after the test, and the real-file fixtures to copy into it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cli_run.h"

namespace splicora::cli::test_support {

class CliFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* fixtures = std::getenv("SPLICORA_FIXTURE_DIR");
        if (!fixtures) GTEST_SKIP() << "SPLICORA_FIXTURE_DIR not set";
        m_fixtures = fixtures;
        m_dir =
            std::filesystem::temp_directory_path() / ("splicora-cli-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override {
        if (m_dir.empty()) return;
        std::filesystem::remove_all(m_dir);
        std::filesystem::remove(errFile());
    }

    // stderr goes to a file beside the folder, so the folder holds only what
    // the commands wrote.
    std::string errFile() const { return m_dir.string() + ".err"; }
    Outcome cli(const std::vector<std::string>& args, const std::string& outFile = {}) {
        return runCli(args, errFile(), outFile);
    }
    // Copies the fixture file name into the folder, named as when given; its path.
    std::string copyFixture(const std::string& name, const std::string& as = {}) {
        const std::filesystem::path to = m_dir / (as.empty() ? name : as);
        std::filesystem::copy_file(m_fixtures / name, to);
        return to.string();
    }
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(m_dir))
            out.insert(e.path().filename().string());
        return out;
    }

    std::filesystem::path m_fixtures;
    std::filesystem::path m_dir;
};

}  // namespace splicora::cli::test_support
