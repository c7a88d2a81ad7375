// The command line's usage texts and its usage error.
#include <iostream>

#include "commands.h"

namespace splicora::cli {

namespace {

// The synopsis, shown with every usage error.
constexpr const char* kSynopsis =
    "usage:\n"
    "  splicora-cli analyse FILE... [--json [--summary]]\n"
    "  splicora-cli cut FILE START END [-n] [--no-record] [--json]\n"
    "  splicora-cli splice RECORD [-n] [--repair-seams] [--json]\n"
    "  splicora-cli overview FILE [--json] [--columns N]\n"
    "  splicora-cli export FILE START END [-n] [--json]\n"
    "  splicora-cli splice RECORD --from-wav [WAV] [-n] [--json]\n"
    "  splicora-cli gain FILE START END DB [-o OUT | --in-place] [--allow-clamp] [-n] [--json]\n"
    "  splicora-cli fade FILE START END (--in | --out) [-o OUT | --in-place] [-n] [--json]\n"
    "  splicora-cli normalize FILE (--loudness LUFS | --peak DBFS) [-o OUT | --in-place]\n"
    "                         [--allow-clamp] [-n] [--json]\n"
    "  splicora-cli -h | --help\n"
    "  splicora-cli -V | --version\n";

// The rest of --help: what the arguments mean, and one example per command.
constexpr const char* kHelp =
    "\n"
    "START and END are frame numbers (the first frame is 1), times or 'end':\n"
    "  1234          a whole number is a frame number\n"
    "  83.5  1:23.5  0:01:23   a time [[h:]m:]s[.frac] means the frame that holds it\n"
    "  end           the last frame; an END time past the end also means the last frame\n"
    "(gain, fade: a time means the frame holding the sample a gapless player plays then)\n"
    "\n"
    "options:\n"
    "  --json            print the result as one JSON object per line\n"
    "  --summary         (analyse --json) leave the frame index out\n"
    "  --no-record       (cut) write no cut record\n"
    "  -n, --no-clobber  (cut, splice, export, gain, fade, normalize) refuse when an output\n"
    "                    file already exists\n"
    "  --repair-seams    (splice) silence the Layer III frames at a seam that would decode\n"
    "                    the other side's bytes as their own\n"
    "  --columns N       (overview) N column peaks instead of one per frame\n"
    "  --from-wav        (splice) re-encode the range from the WAV that export wrote (or WAV)\n"
    "  -o, --output OUT  (gain, fade, normalize) write OUT instead of NAME-gain.EXT,\n"
    "                    NAME-fade.EXT or NAME-norm.EXT beside FILE\n"
    "  --in-place        (gain, fade, normalize) change FILE itself, under an undo record\n"
    "                    FILE.splicora-undo that a later run uses after a crash\n"
    "  --allow-clamp     (gain, normalize) hold global_gain at 0 or 255 instead of refusing;\n"
    "                    the change can then no longer be undone exactly\n"
    "  --in, --out       (fade) up from silence, or down to silence, across the range\n"
    "  --loudness LUFS   (normalize) integrated loudness target (EBU R128), the true peak\n"
    "                    kept at or below -1 dBTP\n"
    "  --peak DBFS       (normalize) true-peak target\n"
    "  --                end of the options: every argument after it is a file\n"
    "\n"
    "examples:\n"
    "  splicora-cli analyse --json --summary *.mp3\n"
    "  splicora-cli cut song.mp3 1:23.5 end\n"
    "  splicora-cli splice 'song-(3215-11480).ini'\n"
    "  splicora-cli overview --columns 400 song.mp3\n"
    "  splicora-cli export song.mp3 1:23.5 1:30\n"
    "  splicora-cli splice 'song-(3197-3446).ini' --from-wav\n"
    "  splicora-cli gain song.mp3 1:10 1:25 -6       # round(DB / 1.505) global_gain steps\n"
    "  splicora-cli fade song.mp3 3:55 end --out --in-place\n"
    "  splicora-cli normalize song.mp3 --loudness -16\n"
    "\n"
    "exit status: 0 done, 1 refused or stopped early (analyse: the highest of its files),\n"
    "2 bad arguments.\n";

}  // namespace

std::string helpText() { return std::string(kSynopsis) + kHelp; }

int usageError(const std::string& message) {
    if (!message.empty()) std::cerr << "splicora-cli: " << message << "\n";
    std::cerr << kSynopsis << "Try 'splicora-cli --help' for more.\n";
    return 2;
}

}  // namespace splicora::cli
