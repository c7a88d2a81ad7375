// splicora-cli split: a file cut into pieces that play back to back like the
// source, at given times, every so long, by a cue sheet or at silences.
#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "args.h"
#include "commands.h"
#include "cue_sheet.h"
#include "error_codes.h"
#include "file_io.h"
#include "frame_place.h"
#include "json.h"
#include "messages.h"
#include "output.h"
#include "overview.h"
#include "piece_plan.h"
#include "piece_writer.h"
#include "silence.h"
#include "source_frames.h"

namespace splicora::cli {

namespace {

// These are the defaults for --silence: a frame is quiet when its peak is below -48 dBFS, and the
// minimum length of a silence is 2 seconds.
constexpr double kDefaultThresholdDb = -48.0;
constexpr double kDefaultMinSilence = 2.0;
// A cue sheet larger than this is refused before it is read into memory.
constexpr int64_t kMaxCueSheet = 1 << 20;  // bytes: far more than any real sheet

// A time or a duration: [[h:]m:]s[.frac], a whole number meaning seconds
// here. Nothing for any other text or a negative number.
std::optional<FramePlace> timeOf(const std::string& text) {
    const auto place = parseFramePlace(text);
    // A place of kind End and a negative number are both refused, so only a point or a length
    // counted from the start gets through.
    if (!place || place->kind == FramePlace::Kind::End || place->number < 0) return std::nullopt;
    return place;
}

// The sample of the gapless timeline a player plays at that time.
int64_t gaplessSample(const FramePlace& t, const stream::Stream& s) {
    // Any kind other than Time passes zero attoseconds. The player's skip is subtracted, so sample
    // 0 is the first sample a gapless player plays.
    const uint64_t atto = t.kind == FramePlace::Kind::Time ? t.attoseconds : 0;
    return s.playerSample(t.number, atto) - s.playerSkip();
}

// A number as the shortest decimal: "-48", "2.5".
std::string numberText(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The last component of a path written with '/' or '\' (a sheet made on
// another system).
std::string lastComponent(const std::string& p) {
    // Either separator counts, so "C:\music\a.mp3" gives "a.mp3".
    const size_t slash = p.find_last_of("/\\");
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// True when the FILE a cue sheet at cuePath names is the source: the same
// file, or (when no file is at that path from the sheet's folder) one of the
// same name.
bool cueNamesSource(analysis::FileSystem& fs, const std::string& file, const std::string& cuePath,
                    const std::string& source) {
    // A track with an empty FILE never matches.
    if (file.empty()) return false;
    const std::filesystem::path named(file);
    const std::filesystem::path resolved =
        named.is_absolute() ? named : std::filesystem::path(cuePath).parent_path() / named;
    // When the named path exists, only identity counts, so a different file that has the same name
    // is refused.
    if (fs.exists(resolved.string())) return fs.sameFile(resolved.string(), source);
    // Otherwise only the names are compared, so a sheet kept apart from its audio still matches.
    return lastComponent(file) == std::filesystem::path(source).filename().string();
}

// A refusal: its line on stderr, and with --json the result without pieces
// and with the error.
int refuseSplit(bool json, const std::string& path, const Failure& failure) {
    // The message always goes to stderr. The JSON line puts null for pieces, so it has the same
    // shape as a success.
    printError(failure.message);
    if (json) {
        JsonObject o;
        o.add("path", path).addNull("pieces");
        writeOut(addError(o, failure).str() + "\n");
    }
    return 1;
}

// Holds the one chosen mode and the text of its option; Silence has no value.
struct Mode {
    enum class Kind { At, Every, Cue, Silence } kind;
    std::string value;
};

}  // namespace

// The steps run in this order: check the arguments and the out-dir, read the source, make the cuts
// by mode, plan the pieces, check for clobbering, write, then report.
int runSplit(const std::vector<std::string>& args) {
    Arguments a;
    if (const int bad = readArguments(args, "split",
                                      {{"at", 0, true},
                                       {"every", 0, true},
                                       {"cue", 0, true},
                                       {"silence"},
                                       {"threshold", 0, true},
                                       {"min-silence", 0, true},
                                       {"out-dir", 0, true},
                                       {"no-clobber", 'n'},
                                       {"json"}},
                                      {"FILE"}, a))
        return bad;
    const std::string& path = a.operand(0);
    const bool json = a.has("json");

    std::vector<Mode> modes;
    if (const auto v = a.value("at")) modes.push_back({Mode::Kind::At, *v});
    if (const auto v = a.value("every")) modes.push_back({Mode::Kind::Every, *v});
    if (const auto v = a.value("cue")) modes.push_back({Mode::Kind::Cue, *v});
    if (a.has("silence")) modes.push_back({Mode::Kind::Silence, {}});
    // Giving no mode, or more than one, is a usage error.
    if (modes.size() != 1)
        return usageError("split: give exactly one of --at, --every, --cue and --silence");
    const Mode mode = modes.front();
    if ((a.has("threshold") || a.has("min-silence")) && mode.kind != Mode::Kind::Silence)
        return usageError("split: --threshold and --min-silence go with --silence");
    double thresholdDb = kDefaultThresholdDb, minSilence = kDefaultMinSilence;
    if (const auto v = a.value("threshold")) {
        const auto n = decimalNumber(*v);
        // Positive levels are refused, and 0 dBFS is allowed.
        if (!n || *n > 0)
            return usageError("split: --threshold takes a level in dBFS (0 or less): " + *v);
        thresholdDb = *n;
    }
    if (const auto v = a.value("min-silence")) {
        const auto n = decimalNumber(*v);
        // Zero, negative values and anything over a million seconds are refused.
        if (!n || *n <= 0 || *n > 1e6)
            return usageError("split: --min-silence takes a number of seconds above 0: " + *v);
        minSilence = *n;
    }
    // The arguments' forms are checked before the file is read (the rate
    // only scales them).
    std::vector<std::string> atTexts;
    if (mode.kind == Mode::Kind::At) {
        // Splits on commas, so "1:00,2:30" gives two items. When no comma is left, the length npos
        // - from takes the rest of the string.
        for (size_t from = 0;;) {
            const size_t comma = mode.value.find(',', from);
            atTexts.push_back(mode.value.substr(from, comma - from));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        for (const std::string& t : atTexts)
            if (!timeOf(t)) return usageError("split: --at: no time: " + t);
    }
    if (mode.kind == Mode::Kind::Every) {
        const auto d = timeOf(mode.value);
        // A zero duration is refused. A number of 0 counts as zero unless the place is a Time with
        // nonzero attoseconds.
        if (!d || (d->number == 0 && (d->kind != FramePlace::Kind::Time || d->attoseconds == 0)))
            return usageError("split: --every takes a duration above 0: " + mode.value);
    }

    std::string outDir;
    if (const auto d = a.value("out-dir")) {
        struct stat st {};
        // The folder is checked before the source is read, so a bad --out-dir fails early and
        // nothing is written.
        if (::stat(d->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return refuseSplit(
                json, path,
                {ErrorCode::WriteFailed, "split: " + *d + " is no folder; nothing was written"});
        outDir = *d;
    } else {
        // Without --out-dir, the pieces go into the source's own folder, which is the parent path
        // of FILE as given.
        outDir = std::filesystem::path(path).parent_path().string();
    }

    analysis::FileSystem& fs = analysis::realFileSystem();
    const auto refuse = [&](ErrorCode code, const std::string& why) {
        // The reason in the user's language, which may name the file itself.
        const std::string reason = localized(why);
        // The path is added only when the localized reason does not already start with it, so the
        // file is never named twice.
        const std::string named = reason.starts_with(path + ": ") ? reason : path + ": " + reason;
        return refuseSplit(json, path, {code, "split: " + named + "; nothing was written"});
    };
    analysis::OpenError openErr;
    const auto reader = fs.openReader(path, openErr);
    if (!reader)
        return refuse(openFailureCode(openErr.message, ErrorCode::SourceMissing), openErr.message);
    split::ReadResult read = split::readSourceFrames(*reader);
    if (!read.frames) return refuse(streamFailureCode(read.errorCode), read.error);
    const split::SourceFrames& s = *read.frames;
    const int rate = s.sampleRate();
    const split::Grid grid = split::gridOf(s);

    // The split points on the gapless timeline.
    std::vector<int64_t> cuts;
    std::vector<split::Silence> silences;
    std::optional<cuesheet::Sheet> sheet;
    switch (mode.kind) {
        case Mode::Kind::At:
            for (const std::string& t : atTexts)
                cuts.push_back(gaplessSample(*timeOf(t), s.stream));
            break;
        case Mode::Kind::Every:
            // The step is clamped to at least one sample, so a duration shorter than one sample at
            // this rate still gives a step above zero.
            cuts = split::everyPoints(
                std::max<int64_t>(gaplessSample(*timeOf(mode.value), s.stream), 1), grid.length());
            break;
        case Mode::Kind::Cue: {
            analysis::OpenError err;
            const auto cue = fs.openReader(mode.value, err);
            if (!cue)
                return refuse(ErrorCode::CueInvalid,
                              "cannot read the cue sheet " + mode.value + ": " + err.message);
            // The size is checked before the buffer for the text is allocated.
            if (cue->size() > kMaxCueSheet)
                return refuse(ErrorCode::CueInvalid,
                              "the cue sheet " + mode.value + " is too large");
            std::string text(size_t(cue->size()), '\0');
            if (!cue->readExact(1, reinterpret_cast<uint8_t*>(text.data()), text.size()))
                return refuse(ErrorCode::CueInvalid,
                              "cannot read the cue sheet " + mode.value + ": " + cue->error());
            cuesheet::ParseResult parsed = cuesheet::parseCueSheet(text);
            if (!parsed.sheet)
                return refuse(ErrorCode::CueInvalid, parsed.error + " (" + mode.value + ")");
            sheet = std::move(parsed.sheet);
            // Every track's FILE must name the source; a single track for another file refuses the
            // whole sheet.
            for (const cuesheet::Track& t : sheet->tracks)
                if (!cueNamesSource(fs, t.file, mode.value, path))
                    return refuse(ErrorCode::CueInvalid, "the cue sheet " + mode.value +
                                                             " is for another file (FILE \"" +
                                                             t.file + "\")");
            // Track 0 begins the first piece, so the cuts start at track 1. Starts are in cue
            // frames, kFramesPerSecond of them a second. Adding half of that before dividing
            // rounds each start to the nearest sample rather than down.
            for (size_t i = 1; i < sheet->tracks.size(); ++i)
                cuts.push_back((sheet->tracks[i].start * rate + cuesheet::kFramesPerSecond / 2) /
                               cuesheet::kFramesPerSecond);
            break;
        }
        case Mode::Kind::Silence: {
            overview::Overview o = overview::makeOverview(path);
            if (!o.decoded) return refuse(ErrorCode::DecodeFailed, "no frame could be decoded");
            // A frame is quiet only when its peak in dBFS is strictly below the threshold.
            const auto quiet = [&](uint8_t level) { return overview::peakDb(level) < thresholdDb; };
            split::SilenceCuts found = split::silenceCuts(std::move(o.peaks), s, grid, quiet, minSilence);
            // If no silence is found, the split is refused with NoSilence and nothing is written.
            if (found.silences.empty())
                return refuse(ErrorCode::NoSilence,
                              "no silence longer than " + numberText(minSilence) + " s below " +
                                  numberText(thresholdDb) + " dBFS was found");
            silences = std::move(found.silences);
            cuts = std::move(found.cuts);
            break;
        }
    }

    bool readOk = true;
    // reservoirFacts reports a read failure through readOk, which is checked right after
    // planPieces and before its result is used.
    const auto planned = split::planPieces(grid, cuts, split::reservoirFacts(*reader, s, readOk));
    if (!readOk) return refuse(ErrorCode::ReadFailed, "cannot read the file: " + reader->error());
    // planPieces returns either a PlanError or the plans. The error's text is built from the cuts,
    // the rate and the grid length.
    if (const auto* e = std::get_if<split::PlanError>(&planned))
        return refuse(ErrorCode::RangeOutside, split::planErrorText(*e, cuts, rate, grid.length()));
    const auto& plans = std::get<std::vector<split::PiecePlan>>(planned);

    std::vector<split::PieceJob> jobs = split::pieceJobs(path, outDir, plans);
    // Titles come from the sheet's track of the same index. With --no-clobber, any piece path that
    // already exists refuses the whole split before anything is written.
    for (size_t i = 0; i < jobs.size(); ++i) {
        split::PieceJob& job = jobs[i];
        if (sheet) {
            job.text.title = sheet->tracks[i].title;
            job.text.performer = sheet->tracks[i].performer;
        }
        if (a.has("no-clobber") && fs.exists(job.path))
            return refuseSplit(json, path,
                               {ErrorCode::OutputExists, clobberMessage("split", job.path)});
    }

    // These notes go to stderr as warnings; they do not stop the split.
    for (size_t i = 0; i < jobs.size(); ++i) {
        const split::PiecePlan& p = jobs[i].plan;
        const std::string piece = "split: piece " + std::to_string(i + 1) + ": ";
        if (p.historyShort)
            printError(piece +
                       "its first frames borrow from more earlier frames than the encoder "
                       "delay field (4095 samples) can skip; its first samples may differ "
                       "slightly from the source's");
        if (p.startLost)
            printError(piece + "the source has no encoder tag, so gapless players skip the first " +
                       std::to_string(p.startLost) + " samples of the piece");
    }

    const split::WriteResult written =
        split::writePieces(fs, *reader, s, jobs, a.has("no-clobber"));
    if (!written.existing.empty())  // a piece appeared at its place meanwhile
        return refuseSplit(json, path,
                           {ErrorCode::OutputExists, clobberMessage("split", written.existing)});
    if (!written.ok)
        return refuseSplit(
            json, path,
            {writeFailureCode(written.error),
             "split: " + localized(written.error) +
                 (written.removedCommitted ? "; the pieces already in place were removed again"
                                           : "; no piece was written")});

    if (json) {
        std::string pieces = "[";
        // Adding the first audio frame and one gives the analysis's numbering. For example, with a
        // first audio frame of 0, piece frame 0 is reported as 1.
        const int64_t numberShift =
            s.stream.firstAudioFrame() + 1;  // the analysis counts the header frame
        for (size_t i = 0; i < jobs.size(); ++i) {
            const split::PiecePlan& p = jobs[i].plan;
            JsonObject o;
            o.add("path", jobs[i].path)
                .add("first_frame", p.firstFrame + numberShift)
                .add("last_frame", p.endFrame - 1 + numberShift)
                .add("first_sample", p.firstSample)
                .add("samples", p.samples);
            // The title key appears only for cue splits, and it is null when the track has no
            // title.
            if (sheet)
                jobs[i].text.title ? o.add("title", *jobs[i].text.title) : o.addNull("title");
            pieces += (i ? "," : "") + o.str();
        }
        JsonObject out;
        out.add("path", path).addJson("pieces", pieces + "]");
        if (mode.kind == Mode::Kind::Silence) {
            std::string list = "[";
            for (size_t i = 0; i < silences.size(); ++i) {
                // Silence frames are turned into gapless samples. The start is clamped at 0
                // because a silence that begins before gaplessStart would come out negative. For
                // example, with 1152 samples a frame and a gaplessStart of 1105, frames 0 to 10
                // give 0 to 11520 - 1105 = 10415.
                const int64_t from = std::max<int64_t>(
                    silences[i].firstFrame * s.samplesPerFrame() - grid.gaplessStart, 0);
                const int64_t to = silences[i].endFrame * s.samplesPerFrame() - grid.gaplessStart;
                JsonObject q;
                q.add("first_sample", from).add("samples", to - from);
                list += (i ? "," : "") + q.str();
            }
            out.addJson("silences", list + "]");
        }
        writeOut(out.str() + "\n");
        return 0;
    }
    // Plain output lists the silences first, then one piece path a line.
    std::string text;
    for (const split::Silence& q : silences) {
        const int64_t from =
            std::max<int64_t>(q.firstFrame * s.samplesPerFrame() - grid.gaplessStart, 0);
        const int64_t to = q.endFrame * s.samplesPerFrame() - grid.gaplessStart;
        text += "silence " + split::secondsText(from, rate) + " s to " +
                split::secondsText(to, rate) + " s\n";
    }
    for (const split::PieceJob& j : jobs) text += j.path + "\n";
    writeOut(text);
    return 0;
}

}  // namespace splicora::cli
