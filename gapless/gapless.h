// The gapless round trip: a frame range exported as the exact 16-bit PCM
// samples its frames decode to, and an edited copy of those samples written
// back by re-encoding the range aligned to the source's frame grid, so that
// no seam, gap or change of length appears. Standard library, libmpg123,
// libmp3lame, libtwolame and libsndfile; reports through mes_out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis.h"
#include "audio_file.h"
#include "cutsplice.h"
#include "file_io.h"

namespace splicora::gapless {

struct ExportOptions {
    bool noClobber = false;  // refuse when an output exists (or appears before the commit)
    AudioFormat format = AudioFormat::Wav16;
};

struct ExportResult {
    bool written = false;
    std::string existingOutput;  // the output whose presence made noClobber refuse
    std::string wavPath;  // the audio file, in the format asked for
    std::string recordPath;
    int64_t samples = 0;     // sample frames in the WAV file
    int sampleRate = 0;
    int channels = 0;
    int64_t firstSample = 0;  // the first one's place in the untrimmed decode
};

// Writes NAME-(START-END).wav (or the extension of options.format), the
// samples of frames startFrame..endFrame (numbered as the analysis numbers
// them), and the cut record NAME-(START-END).ini as the cut writes it.
// analysis must be complete; a range outside its frames writes nothing. Both
// files are written or neither: a record that cannot be committed takes its
// audio file away again.
ExportResult exportRange(const std::string& sourcePath, const analysis::AnalysisResult& analysis,
                         int32_t startFrame, int32_t endFrame, cutsplice::LogSink& log,
                         analysis::FileSystem& fs = analysis::realFileSystem(),
                         const ExportOptions& options = {});

enum class Fallback { None, HeadBytes, Bitrate };

struct SpliceResult {
    bool written = false;
    std::string existingOutput;  // the output whose presence made noClobber refuse
    std::string outputPath;
    int64_t firstReplaced = 0;  // analysis frame numbers of the re-encoded frames
    int64_t lastReplaced = 0;
    Fallback fallback = Fallback::None;
    std::vector<cutsplice::SeamResult> seams;  // of the output, as the write-back reports them
    int64_t samplesAdded = 0;  // the output's samples more than the source's (negative: fewer)
};

// The WAV beside a record: the record's path with "wav" for its last 3 characters.
std::string wavPathForRecord(const std::string& recordPath);
// The audio file the export wrote beside a record: the first of its WAV, FLAC
// and AIFF names that exists, else the WAV's name.
std::string editedAudioPath(const std::string& recordPath,
                            analysis::FileSystem& fs = analysis::realFileSystem());

// Re-encodes the record's range from wavPath (any PCM or floating-point file
// libsndfile reads) and writes NAME-rep.EXT beside the source. A file of the
// exported length is written on the range's own frames; one of another
// length grows or shrinks the range by whole frames, as spliceReencoded
// does (heal.h): sample-exact at its start, its last frame completed with
// the source's audio before the tail, into which it fades, chapters after
// the range moved. The re-encoded frames are then numbered as the output's.
// Nothing is written when the file holds no samples, has another rate or
// channel count than the source, or cannot all be read.
SpliceResult spliceFromWav(const std::string& recordPath, const std::string& wavPath,
                           cutsplice::LogSink& log,
                           analysis::FileSystem& fs = analysis::realFileSystem(),
                           const cutsplice::ReplaceOptions& options = {});

}  // namespace splicora::gapless
