// What the command line shows while it works: one progress line on a
// terminal for work that takes more than about a second, and -q/--quiet,
// which leaves out the step lines and the progress (errors still print).
#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace splicora::cli {

// The stages the commands show on the progress line.
namespace stages {
inline constexpr std::string_view kAnalysing = "analysing";
inline constexpr std::string_view kCutting = "cutting";
inline constexpr std::string_view kWriting = "writing";
inline constexpr std::string_view kExporting = "exporting";
inline constexpr std::string_view kReencoding = "re-encoding";
inline constexpr std::string_view kDecoding = "decoding";
}  // namespace stages

// -q/--quiet was given: no step lines, no progress line.
void setQuiet(bool on);
bool quiet();

// One line on stderr that says how far the work is: its stage, the percent
// done (when the work reports it), the time since the start and the estimate
// of the time left, redrawn in place and erased at the end. It appears only
// once the work has run for a while, so quick commands show nothing.
class ProgressLine {
  public:
    using Clock = std::chrono::steady_clock;
    struct Settings {
        int fd = STDERR_FILENO;
        std::chrono::milliseconds delay{1000};    // quiet this long after the start
        std::chrono::milliseconds interval{200};  // between redraws
    };

    // True when a command may show the line: stderr is a terminal, and
    // neither --json nor --quiet was given.
    static bool wanted(bool json);

    // A line that is drawn only when enabled (see wanted()).
    explicit ProgressLine(bool enabled) : ProgressLine(enabled, Settings{}) {}
    ProgressLine(bool enabled, Settings settings);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // The work enters a stage ("analysing", "writing"); its done fraction
    // starts unknown.
    void stage(std::string_view label);
    // The fraction of the stage done, 0 to 1. Safe from any thread.
    void set(double fraction);
    // Erases the line (when it was drawn) and draws no more; before anything
    // else is printed on the terminal.
    void finish();

    // The text of the line: "analysing  42%  0:05, about 0:07 left"; a
    // fraction below 0 is unknown: "writing  0:05".
    static std::string text(std::string_view label, double fraction, std::chrono::seconds elapsed,
                            std::chrono::seconds stageElapsed);

  private:
    void run();
    void draw(const std::string& line);

    const bool m_enabled;
    const Settings m_settings;
    const Clock::time_point m_start = Clock::now();
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_label;
    Clock::time_point m_stageStart = m_start;
    std::atomic<double> m_fraction{-1};
    bool m_done = false;
    bool m_drawn = false;
    std::thread m_thread;
};

}  // namespace splicora::cli
