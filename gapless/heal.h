// The seam healer: edits made of whole frames (frame ranges deleted from a
// file, files joined back to back) written with every seam healed. The
// frames of each seam's sides are re-encoded from the decoded audio of both
// sides, aligned to the output's frame grid, their main data repacked so the
// untouched frames after them keep the bytes they borrow; every other frame
// is the inputs' own bytes. The output gets its own Xing/Info header and
// LAME tag (frames, bytes, seek table, delay, padding, music CRC), the first
// input's ID3v2 tag and the tags after its audio.
//
// The window and the command line call the same functions: one deletion
// written from either gives the same bytes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "cut_record.h"
#include "cutsplice.h"
#include "file_io.h"
#include "gapless.h"
#include "heal_plan.h"
#include "stream.h"

namespace splicora::gapless {

struct HealOptions {
    int crossfadeMs = 5;    // the blend across each seam; 0 joins butt to butt
    bool noClobber = false;  // refuse when the output exists (or appears before the commit)
    // The fraction done, 0 to 1, now and then; from the calling thread.
    std::function<void(double)> progress;
    // Set from anywhere to stop: nothing is written.
    const std::atomic<bool>* cancel = nullptr;
};

struct SeamReport {
    int64_t position = 0;     // 1-based byte position of the output's first frame after the seam
    double seconds = 0;       // where a gapless player plays the seam
    int64_t healedFrames = 0;  // frames re-encoded for it (for seams sharing a run: the run's)
    int64_t overlapSamples = 0;  // a join's overlap of the two inputs, crossfaded
};

struct HealReport {
    std::string path;     // the output
    int64_t samples = 0;  // what a gapless player plays of it
    // A deletion's ranges, merged (a replacement's one range), on the source's timelines.
    std::vector<RemovedSpan> removed;
    std::vector<SeamReport> seams;
    // The output's audio frames (from 0) from the first re-encoded to the
    // last, and the most any run's repacking needed.
    int64_t firstHealed = 0, lastHealed = -1;
    Fallback fallback = Fallback::None;
};

struct HealError {
    enum class Kind {
        Open,          // an input could not be opened (message: the reason)
        Stream,        // an input holds no MPEG audio the stream model reads
        Layer,         // Layer I (not re-encoded) or a free-format stream
        Mismatch,      // inputs differ in layer, rate or channels (input: the first that differs)
        Range,         // a range outside the file's frames
        Everything,    // the deletion would leave nothing to play
        TooShort,      // a join's input is too short to join
        Exists,        // noClobber found the output in place
        OutputIsInput, // the output would replace an input
        Encode,        // a seam could not be re-encoded
        Read,          // an input could not be read while writing
        Write,         // the output could not be written
        Stopped,       // cancel was set
        Record,        // the cut record or its source refused (message: the log's line)
    } kind;
    std::string message;  // the reason in the words of the part that failed
    size_t input = 0;     // the input concerned
    stream::StreamErrorCode streamCode = stream::StreamErrorCode::NoFrames;  // Kind::Stream
};

using HealOutcome = std::variant<HealReport, HealError>;

// Writes outPath: source without the frame spans (audio frames from 0, the
// Xing/Info frame not counted; overlapping or touching spans merge).
HealOutcome deleteSpans(const std::string& source, const std::vector<FrameSpan>& spans,
                        const std::string& outPath, const HealOptions& options = {},
                        analysis::FileSystem& fs = analysis::realFileSystem());

// Writes outPath: the inputs back to back (same layer, rate and channels).
HealOutcome joinFiles(const std::vector<std::string>& inputs, const std::string& outPath,
                      const HealOptions& options = {},
                      analysis::FileSystem& fs = analysis::realFileSystem());

struct SpliceReport {
    HealReport heal;
    int64_t samplesAdded = 0;  // the edit's length less the replaced frames' (negative: fewer)
};
using SpliceOutcome = std::variant<SpliceReport, HealError>;

// Writes NAME-rep.EXT beside the record's source: the edited cut beside the
// record (any Layer II or III file of the source's rate and channels, its
// encoder delay and padding honoured) decoded and re-encoded in place of the
// recorded frames, sample-exact at its start. An edit of another length
// grows or shrinks the range by whole frames; the last frame is completed
// with the source audio just before the tail, into which the edit fades, so
// the output plays the edit's length rounded up to whole frames in place of
// the range. Chapters after the range move with the tail.
// log receives the record's refusals as the write-back words them.
SpliceOutcome spliceReencoded(const std::string& recordPath, cutsplice::LogSink& log,
                              const HealOptions& options = {},
                              analysis::FileSystem& fs = analysis::realFileSystem());

// As spliceReencoded, for a record rec already read from recordPath whose
// source is open in source (its range checked): the edit is every sample of
// audio (an edited WAV at audioPath, of the source's rate and channels),
// its first sample the first of the range. A failure to read the audio is
// a Read error of input 1.
SpliceOutcome spliceAudio(const cutsplice::CutRecord& rec, const std::string& recordPath,
                          std::unique_ptr<analysis::ByteReader> source,
                          const std::string& audioPath, AudioReader& audio,
                          cutsplice::LogSink& log, const HealOptions& options = {},
                          analysis::FileSystem& fs = analysis::realFileSystem());

// NAME-del.EXT beside source: a deletion's output when none is named.
std::string deletedPath(const std::string& source);

}  // namespace splicora::gapless
