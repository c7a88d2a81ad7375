// The command line's usage texts and its usage error.
#include <iostream>

#include "commands.h"
#include "error_codes.h"
#include "output.h"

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
    "  splicora-cli split FILE (--at TIME[,TIME...] | --every DURATION | --cue CUEFILE |\n"
    "                           --silence [--threshold DB] [--min-silence SECONDS])\n"
    "                          [--out-dir DIR] [-n] [--json]\n"
    "  splicora-cli gain FILE START END DB [-o OUT | --in-place] [--allow-clamp] [-n] [--json]\n"
    "  splicora-cli fade FILE START END (--in | --out) [-o OUT | --in-place] [-n] [--json]\n"
    "  splicora-cli normalize FILE (--loudness LUFS | --peak DBFS) [-o OUT | --in-place]\n"
    "                         [--allow-clamp] [-n] [--json]\n"
    "  splicora-cli delete FILE START END [START END ...] [-o OUT] [--crossfade MS] [-n]\n"
    "                      [--json]\n"
    "  splicora-cli join FILE FILE... -o OUT [--crossfade MS] [-n] [--json]\n"
    "  splicora-cli splice RECORD --reencode [--crossfade MS] [-n] [--json]\n"
    "  splicora-cli -h | --help\n"
    "  splicora-cli -V | --version\n";

// The rest of --help: what the arguments mean, and one example per command.
constexpr const char* kHelp =
    "\n"
    "START and END are frame numbers (the first frame is 1), times or 'end':\n"
    "  1234          a whole number is a frame number\n"
    "  83.5  1:23.5  0:01:23   a time [[h:]m:]s[.frac] means the frame that holds what a\n"
    "                gapless player (ffmpeg, mpg123) plays then: t x rate + the LAME tag's\n"
    "                encoder delay + 529 decoder samples (no delay without such a tag); never\n"
    "                the encoder's Xing/Info header frame\n"
    "  end           the last frame; an END time past the end also means the last frame\n"
    "(gain, fade: a time means the frame holding the sample a gapless player plays then)\n"
    "\n"
    "options:\n"
    "  --json            print the result as one JSON object per line; a failure's\n"
    "                    object carries \"error\": {\"code\", \"message\"} (see the manual)\n"
    "  -q, --quiet       no step lines and no progress line; errors still print\n"
    "  --summary         (analyse --json) leave the frame index (1-based positions) out\n"
    "  --no-record       (cut) write no cut record\n"
    "  -n, --no-clobber  (cut, splice, export, split, gain, fade, normalize, delete, join)\n"
    "                    refuse when an\n"
    "                    output file already exists\n"
    "  --repair-seams    (splice) silence the Layer III frames at a seam that would decode\n"
    "                    the other side's bytes as their own\n"
    "  --columns N       (overview) N column peaks instead of one per frame\n"
    "  --from-wav        (splice) re-encode the range from the audio file that export wrote\n"
    "                    (or WAV: PCM or float WAV, RF64, W64, AIFF or FLAC, as edited)\n"
    "  --format F        (export) the audio file's format: wav (16-bit, the default), wav24,\n"
    "                    float (32-bit float WAV), flac or aiff\n"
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
    "  --crossfade MS    (delete, join, splice --reencode) blend the two sides of each seam\n"
    "                    over MS milliseconds (default 5, at most 1000); 0 joins them butt to\n"
    "                    butt, sample-exact\n"
    "  --reencode        (splice) write the edited cut back as audio: it is decoded (its\n"
    "                    encoder delay and padding honoured) and re-encoded in place\n"
    "  -o, --output OUT  (delete) write OUT instead of NAME-del.EXT; (join) the output\n"
    "  --                end of the options: every argument after it is a file\n"
    "\n"
    "split writes NAME-01.EXT, NAME-02.EXT, ... (in the source's folder or --out-dir DIR),\n"
    "each a run of the source's own frames; together they play back exactly like the source:\n"
    "  --at TIME,...     split at these times (a whole number is seconds here)\n"
    "  --every DURATION  split every DURATION\n"
    "  --cue CUEFILE     split at the cue sheet's tracks (INDEX 01), titled from its TITLE\n"
    "                    and PERFORMER; a sheet whose FILE names another file is refused\n"
    "  --silence         split in the middle of each silence longer than --min-silence\n"
    "                    SECONDS (default 2) below --threshold DB dBFS (default -48);\n"
    "                    the silences are listed, and none found is refused\n"
    "  A time means what a gapless player (ffmpeg, mpg123) shows: the encoder delay of the\n"
    "  LAME tag and the decoder's 529 samples are skipped. Layer III pieces start with the\n"
    "  earlier frames their bit reservoir needs and get their own Info/Xing header and LAME\n"
    "  tag, whose delay and padding make a gapless player play exactly the piece (the delay\n"
    "  field holds 4095 samples: where more earlier frames would be needed, fewer are kept,\n"
    "  with a warning). Layer I and II pieces are plain runs of frames with no gapless tag.\n"
    "  Every piece gets the source's ID3v2 and ID3v1 tags with its track number n/N.\n"
    "  All pieces are written to temporary files first and put in place only when all are\n"
    "  ready; a refusal writes none.\n"
    "\n"
    "delete, join and splice --reencode heal every seam: the frames on both sides are\n"
    "re-encoded from the decoded audio of both sides on the output's frame grid (Layer III:\n"
    "the main data repacked so the untouched frames after them keep the bytes they borrow;\n"
    "Layer II: one frame each side; Layer I is refused); every other frame is the inputs' own.\n"
    "The output gets its own Xing/Info header and LAME tag (the first input's delay, the last\n"
    "one's padding) and the first input's ID3v2 tag.\n"
    "  delete            removes each range (whole frames, START and END included; ranges that\n"
    "                    overlap or touch merge) and keeps the source's frame grid, so the\n"
    "                    result is sample-exact\n"
    "  join              inputs of one layer, sampling rate and channel count (bitrates may\n"
    "                    differ); each next input keeps its frames' phase, so it may start up\n"
    "                    to a frame early: that overlap is always crossfaded and reported\n"
    "  splice --reencode an edit of another length grows or shrinks the range by whole frames;\n"
    "                    the last frame is completed with the source audio just before the\n"
    "                    tail, into which the edit fades (samples_added in the JSON)\n"
    "  splice --from-wav likewise for a WAV of another length, through the same engine; one of\n"
    "                    the exported length is re-encoded on the range's own frames\n"
    "\n"
    "examples:\n"
    "  splicora-cli analyse --json --summary *.mp3\n"
    "  splicora-cli cut song.mp3 100 300\n"
    "  splicora-cli splice 'song-(100-300).ini'\n"
    "  splicora-cli overview --columns 400 song.mp3\n"
    "  splicora-cli export song.mp3 2.5 5.0      # a lame file at 44.1 kHz: frames 98 to 194\n"
    "  splicora-cli export --format flac song.mp3 2.5 5.0\n"
    "  splicora-cli splice 'song-(98-194).ini' --from-wav\n"
    "  splicora-cli split live.mp3 --cue live.cue --out-dir tracks\n"
    "  splicora-cli gain song.mp3 1:10 1:25 -6       # round(DB / 1.505) global_gain steps\n"
    "  splicora-cli fade song.mp3 3:55 end --out --in-place\n"
    "  splicora-cli normalize song.mp3 --loudness -16\n"
    "  splicora-cli delete show.mp3 12:30 13:45        # remove an advert: show-del.mp3\n"
    "  splicora-cli join part1.mp3 part2.mp3 -o whole.mp3\n"
    "  splicora-cli splice 'song-(98-194).ini' --reencode\n"
    "\n"
    "exit status: 0 done, 1 refused or stopped early (analyse: the highest of its files),\n"
    "2 bad arguments.\n";

}  // namespace

// --help opens with the same synopsis that every usage error prints, followed by the details.
std::string helpText() { return std::string(kSynopsis) + kHelp; }

// Reports bad arguments and returns 2, the status that --help lists for bad arguments.
int usageError(const std::string& message) {
    // In JSON mode a JSON line goes to standard output before the text goes to stderr. That line
    // is one object carrying the BadArguments code and the message, so a script reading the
    // objects still gets one for this failure.
    if (jsonUsageErrors()) {
        JsonObject o;
        writeOut(addError(o, {ErrorCode::BadArguments, message}).str() + "\n");
    }
    // With an empty message no "splicora-cli:" line is printed, only the synopsis and the hint
    // below.
    if (!message.empty()) std::cerr << "splicora-cli: " << message << "\n";
    // The synopsis and hint always go to stderr, in JSON mode too, so standard output holds only
    // the JSON object.
    std::cerr << kSynopsis << "Try 'splicora-cli --help' for more.\n";
    return 2;
}

}  // namespace splicora::cli
