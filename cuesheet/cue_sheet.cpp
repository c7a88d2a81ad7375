/*
 * Reads a cue sheet's text into a Sheet through libcue. The UTF-8 byte-order mark is dropped and
 * the text is cut at its first NUL. The text is then parsed while libcue's stderr output goes to
 * /dev/null. Each track's file, INDEX 01, title and performer are copied out. A failed parse, a
 * track without INDEX 01, or a sheet without tracks gives an error and no sheet.
 */
#include "cue_sheet.h"

#include <fcntl.h>
#include <libcue.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace splicora::cuesheet {

namespace {

// libcue's parser reports what it cannot read on stderr; the caller gives
// its own message instead, so stderr points elsewhere while it runs.
class QuietStderr {
  public:
    // The flush sends anything already buffered to the real stderr before descriptor 2 is
    // redirected. If dup or open fails, stderr is left as it is, since without a saved copy it
    // could not be put back.
    QuietStderr() {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    // The flush sends what libcue left buffered to /dev/null before the saved descriptor is
    // restored.
    ~QuietStderr() {
        std::fflush(stderr);
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
        }
    }
    // A copy would restore and close the same saved descriptor twice.
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int m_saved = -1;
};

// A null from libcue, meaning a field the sheet lacks, becomes nullopt.
std::optional<std::string> text(const char* s) {
    if (!s) return std::nullopt;
    return std::string(s);
}

}  // namespace

ParseResult parseCueSheet(std::string_view input) {
    ParseResult out;
    if (input.starts_with("\xEF\xBB\xBF")) input.remove_prefix(3);
    // libcue reads a C string: the text up to a NUL byte.
    const std::string copy(input.substr(0, input.find('\0')));
    // cd_delete is bound at construction and is not called while the pointer is null, so every
    // later return frees the Cd.
    std::unique_ptr<Cd, void (*)(Cd*)> cd(nullptr, cd_delete);
    {
        // The block ends before the null check, so stderr is restored before any error return.
        QuietStderr quiet;
        cd.reset(cue_parse_string(copy.c_str()));
    }
    if (!cd) {
        out.error = "the cue sheet cannot be read";
        return out;
    }
    Sheet sheet;
    const Cdtext* discText = cd_get_cdtext(cd.get());
    sheet.title = discText ? text(cdtext_get(PTI_TITLE, discText)) : std::nullopt;
    const auto discPerformer = discText ? text(cdtext_get(PTI_PERFORMER, discText)) : std::nullopt;
    const int n = cd_get_ntrack(cd.get());
    // libcue numbers tracks from 1. A track it cannot hand back is skipped, not refused.
    for (int i = 1; i <= n; ++i) {
        const ::Track* t = cd_get_track(cd.get(), i);
        if (!t) continue;
        Track track;
        track.file = track_get_filename(t) ? track_get_filename(t) : "";
        track.start = track_get_index(t, 1);
        // A negative position means INDEX 01 is missing. The whole sheet is then refused, not just
        // that track.
        if (track.start < 0) {
            out.error = "track " + std::to_string(i) + " of the cue sheet has no INDEX 01";
            return out;
        }
        const Cdtext* ct = track_get_cdtext(t);
        track.title = ct ? text(cdtext_get(PTI_TITLE, ct)) : std::nullopt;
        track.performer = ct ? text(cdtext_get(PTI_PERFORMER, ct)) : std::nullopt;
        // A track without its own PERFORMER takes the disc's.
        if (!track.performer) track.performer = discPerformer;
        sheet.tracks.push_back(std::move(track));
    }
    if (sheet.tracks.empty()) {
        out.error = "the cue sheet names no track";
        return out;
    }
    out.sheet = std::move(sheet);
    return out;
}

}  // namespace splicora::cuesheet
