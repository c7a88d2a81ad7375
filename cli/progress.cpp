/*
 * Draws the progress line from a background thread started in the constructor. The thread waits
 * the settings' delay, then redraws text() every interval until finish() sets m_done under the
 * mutex and wakes it. stage() and the thread share the label and the stage start under that mutex,
 * while set() writes the atomic fraction without taking it. finish() does its work once: it joins
 * the thread and erases the line only if the line was drawn. The destructor calls finish().
 */
#include "progress.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace splicora::cli {

namespace {

bool g_quiet = false;

// Erases the terminal line the cursor is on: back to its start, clear to its end.
constexpr std::string_view kEraseLine = "\r\033[K";

// 0:05, 12:34, 1:02:03.
std::string clockText(std::chrono::seconds t) {
    const long long s = t.count();
    char buf[32];
    if (s >= 3600) {
        // Hours appear only from 3600 s on: 3723 s gives 1:02:03, and 125 s gives 2:05.
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    } else {
        std::snprintf(buf, sizeof buf, "%lld:%02lld", s / 60, s % 60);
    }
    return buf;
}

void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a terminal that takes nothing: the line is only a help
        text.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace

void setQuiet(bool on) { g_quiet = on; }
bool quiet() { return g_quiet; }

bool ProgressLine::wanted(bool json) {
    // A terminal that says it cannot move the cursor gets no line.
    const char* term = std::getenv("TERM");
    const bool dumb = term && std::string_view(term) == "dumb";
    return !json && !quiet() && !dumb && ::isatty(STDERR_FILENO) == 1;
}

ProgressLine::ProgressLine(bool enabled, Settings settings)
    : m_enabled(enabled), m_settings(settings) {
    if (m_enabled) m_thread = std::thread([this] { run(); });
}

ProgressLine::~ProgressLine() { finish(); }

void ProgressLine::stage(std::string_view label) {
    std::lock_guard lock(m_mutex);
    m_label = label;
    m_stageStart = Clock::now();
    m_fraction = -1;
}

void ProgressLine::set(double fraction) { m_fraction = std::clamp(fraction, 0.0, 1.0); }

void ProgressLine::finish() {
    {
        std::lock_guard lock(m_mutex);
        // A second call returns here without joining again, including the destructor's call after
        // an explicit finish.
        if (m_done) return;
        m_done = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
    // The erase comes after the join, so no redraw can follow it.
    if (m_drawn) writeAll(m_settings.fd, kEraseLine);
}

std::string ProgressLine::text(std::string_view label, double fraction,
                               std::chrono::seconds elapsed, std::chrono::seconds stageElapsed) {
    std::string line(label);
    if (fraction < 0) return line + "  " + clockText(elapsed);
    // The percent is floored, so 0.999 shows 99%. The padding right-aligns it in four columns: "
    // 5", "  42", " 100".
    const int percent = static_cast<int>(std::floor(fraction * 100));
    line += (percent < 10    ? "   "
             : percent < 100 ? "  "
                             : " ") +
            std::to_string(percent) + "%  " + clockText(elapsed);
    // The estimate needs a little of the stage behind it to mean anything.
    if (fraction >= 0.01 && fraction < 1 && stageElapsed.count() > 0) {
        // The elapsed time of the stage is scaled by undone over done: 10 s at 0.25 gives 10 *
        // 0.75 / 0.25 = 30 s left.
        const double left = stageElapsed.count() * (1 - fraction) / fraction;
        line += ", about " + clockText(std::chrono::seconds(std::llround(left))) + " left";
    }
    return line;
}

void ProgressLine::run() {
    std::unique_lock lock(m_mutex);
    // If finish() comes within the delay, the thread returns here without drawing, so quick
    // commands print nothing.
    if (m_wake.wait_for(lock, m_settings.delay, [this] { return m_done; })) return;
    do {
        const auto now = Clock::now();
        using std::chrono::duration_cast;
        using std::chrono::seconds;
        draw(text(m_label, m_fraction, duration_cast<seconds>(now - m_start),
                  duration_cast<seconds>(now - m_stageStart)));
    } while (!m_wake.wait_for(lock, m_settings.interval, [this] { return m_done; }));
}

void ProgressLine::draw(const std::string& line) {
    writeAll(m_settings.fd, std::string(kEraseLine) + line);
    m_drawn = true;
}

}  // namespace splicora::cli
