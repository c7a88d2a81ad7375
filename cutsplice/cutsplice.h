// Extraction and replacement: cutting a frame range out of a source byte for
// byte (with its cut record), and writing an edited cut back between the
// untouched head and tail of the source. Both report through mes_out only;
// neither ever opens the source or the edited cut for writing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "file_io.h"
#include "header.h"

namespace splicora::cutsplice {

// mes_out: one line into the processing log; the host appends CR LF. The
// write-back may call it from a thread of its own (never two calls at once,
// all before replaceFromRecord returns).
class LogSink {
  public:
    virtual ~LogSink() = default;
    virtual void mesOut(const std::string& line) = 0;
};

struct ExtractRequest {
    std::string sourcePath;  // the file-name box at the time of the click
    int32_t startFrame = 0, endFrame = 0;
    int32_t startPos = 0, endPos = 0;  // the frame index entries startFrame and endFrame
    // The end frame's length (endFrameLength in cut_record.h): the cut ends at
    // endPos + lastFrameLen - 1, and the record keeps it as its fifth value.
    int32_t lastFrameLen = 0;
    int check1 = 0;  // 0 unticked, 1 ticked (no record), 2 greyed
    // The analysed file's frames: the bytes at startPos must still start one
    // of this kind, or the source has changed since the analysis.
    analysis::FrameKind frameKind;
    // Refuse, before writing anything, when the cut or its record exists; one
    // that appears meanwhile is not replaced either.
    bool noClobber = false;
};

struct ExtractResult {
    bool written = false;
    std::string cutPath;
    std::string recordPath;     // empty when no record
    bool recordFailed = false;  // the cut was written, its record was asked for but not
    // The output whose presence made noClobber refuse.
    std::string existingOutput;
};

ExtractResult extract(const ExtractRequest& req, LogSink& log,
                      analysis::FileSystem& fs = analysis::realFileSystem());

struct ReplaceOptions {
    // Silence the frames right after a seam that would decode the other
    // side's bytes as their own (Layer III).
    bool repairSeams = false;
    bool noClobber = false;  // refuse when the output exists (or appears before the commit)
};

// Bytes of the edited cut that were not written back, by what they were.
struct LeftOut {
    int64_t id3v2 = 0;
    int64_t metadataFrame = 0;  // a leading Xing, Info or VBRI frame
    int64_t trailingTags = 0;   // ID3v1, APEv2, Lyrics3 at the end
};

// A Layer III seam: 1 between head and edited cut, 2 between edited cut and tail.
struct SeamResult {
    int seam = 0;
    int64_t position = 0;  // 1-based byte position of the seam in the output
    double seconds = 0;    // its time in the output
    int framesAffected = 0;
    int framesSilenced = 0;
};

struct ReplaceResult {
    bool recordRead = false;  // when true the caller sets its last_frame_len to lastFrameLen,
                              // however the command ended afterwards
    int32_t lastFrameLen = 0;
    bool written = false;
    std::string outputPath;  // set when written
    // The output whose presence made noClobber refuse.
    std::string existingOutput;
    // Set when written:
    LeftOut leftOut;
    bool headerUpdated = false;  // the output's Xing/Info header was corrected
    std::vector<SeamResult> seams;
    std::optional<int> encoderDelay, encoderPadding;  // from the edited cut's encoder tag
};

ReplaceResult replaceFromRecord(const std::string& recordPath, LogSink& log,
                                analysis::FileSystem& fs = analysis::realFileSystem());
ReplaceResult replaceFromRecord(const std::string& recordPath, LogSink& log,
                                const ReplaceOptions& options,
                                analysis::FileSystem& fs = analysis::realFileSystem());

}  // namespace splicora::cutsplice
