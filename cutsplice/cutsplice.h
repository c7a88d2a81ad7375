// Extraction and replacement: cutting a frame range out of a source byte for
// byte (with its cut record), and writing an edited cut back between the
// untouched head and tail of the source. Both report through mes_out only;
// neither ever opens the source or the edited cut for writing.
#pragma once

#include <cstdint>
#include <string>

#include "file_io.h"
#include "header.h"

namespace splicora::cutsplice {

// mes_out: one line into the processing log; the host appends CR LF.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void mesOut(const std::string& line) = 0;
};

struct ExtractRequest {
    std::string sourcePath;  // the file-name box at the time of the click
    int32_t startFrame = 0, endFrame = 0;
    int32_t startPos = 0, endPos = 0;  // the frame index entries startFrame and endFrame
    int32_t lastFrameLen = 0;
    int check1 = 0;  // 0 unticked, 1 ticked (no record), 2 greyed
    // The analysed file's frames: the bytes at startPos must still start one
    // of this kind, or the source has changed since the analysis.
    analysis::FrameKind frameKind;
    // Refuse, before writing anything, when the cut or its record exists.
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

struct ReplaceResult {
    bool recordRead = false;  // when true the caller sets its last_frame_len to lastFrameLen,
                              // however the command ended afterwards
    int32_t lastFrameLen = 0;
    bool written = false;
    std::string outputPath;  // set when written
    // The output whose presence made noClobber refuse.
    std::string existingOutput;
};

struct ReplaceOptions {
    bool noClobber = false;  // refuse, before writing anything, when the output exists
};

ReplaceResult replaceFromRecord(const std::string& recordPath, LogSink& log,
                                analysis::FileSystem& fs = analysis::realFileSystem(),
                                const ReplaceOptions& options = {});

}  // namespace splicora::cutsplice
