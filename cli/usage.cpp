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
    "  splicora-cli export FILE START END [--format F] [-n] [--json]\n"
    "  splicora-cli splice RECORD --from-wav [WAV] [-n] [--json]\n"
    "  splicora-cli -h | --help\n"
    "  splicora-cli -V | --version\n";

// The rest of --help: what the arguments mean, and one example per command.
constexpr const char* kHelp =
    "\n"
    "START and END are frame numbers (the first frame is 1), times or 'end':\n"
    "  1234          a whole number is a frame number\n"
    "  83.5  1:23.5  0:01:23   a time [[h:]m:]s[.frac] means the frame that holds it\n"
    "  end           the last frame; an END time past the end also means the last frame\n"
    "\n"
    "options:\n"
    "  --json            print the result as one JSON object per line\n"
    "  --summary         (analyse --json) leave the frame index out\n"
    "  --no-record       (cut) write no cut record\n"
    "  -n, --no-clobber  (cut, splice, export) refuse when an output file already exists\n"
    "  --repair-seams    (splice) silence the Layer III frames at a seam that would decode\n"
    "                    the other side's bytes as their own\n"
    "  --columns N       (overview) N column peaks instead of one per frame\n"
    "  --from-wav        (splice) re-encode the range from the audio file that export wrote\n"
    "                    (or WAV: PCM or float WAV, RF64, W64, AIFF or FLAC, as edited)\n"
    "  --format F        (export) the audio file's format: wav (16-bit, the default), wav24,\n"
    "                    float (32-bit float WAV), flac or aiff\n"
    "  --                end of the options: every argument after it is a file\n"
    "\n"
    "examples:\n"
    "  splicora-cli analyse --json --summary *.mp3\n"
    "  splicora-cli cut song.mp3 1:23.5 end\n"
    "  splicora-cli splice 'song-(3215-11480).ini'\n"
    "  splicora-cli overview --columns 400 song.mp3\n"
    "  splicora-cli export song.mp3 1:23.5 1:30\n"
    "  splicora-cli export --format flac song.mp3 1:23.5 1:30\n"
    "  splicora-cli splice 'song-(3197-3446).ini' --from-wav\n"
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
