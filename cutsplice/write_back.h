// The steps the write-back adds around its three copies for files that real
// editors write: the plan made before copying (header correction, seams and
// their repair), the copies with the plan's patches laid over, and the log
// lines and result fields that report it all.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "background_header.h"
#include "cut_audio.h"
#include "cutsplice.h"
#include "file_io.h"
#include "frame_walk.h"
#include "header_update.h"
#include "piece_copy.h"

namespace splicora::cutsplice {

struct WriteBackPlan {
    SourceLayout layout;
    CutAudio audio;
    std::optional<HeaderUpdate> header;
    // The output's own header: planned while the copies run and written over
    // after them when the writer can overwrite it, else planned before them.
    std::optional<HeaderTarget> headerTarget;
    std::unique_ptr<BackgroundHeaderPlan> pendingHeader;
    bool layer3 = false;  // seams are reported for Layer III only
    struct Seam {
        int number = 0;
        std::vector<int64_t> reaching;  // frames reaching across, in their input
        bool silenced = false;
    };
    std::vector<Seam> seams;
    std::vector<Patch> sourcePatches, cutPatches;
    // Filled by the copies: the audio before each seam, for its time.
    FrameWalk headWalk, editedWalk;
};

// Decides what the copies change. False on a read error.
bool planWriteBack(analysis::ByteReader& source, analysis::ByteReader& cut,
                   const ReplaceOptions& options, WriteBackPlan& plan);

// Starts planning the header correction beside the copies when the writer can
// overwrite (rewrite) and the readers give twins, else plans it before them.
// False on a read error.
bool prepareHeaderUpdate(analysis::ByteReader& source, analysis::ByteReader& cut, bool rewrite,
                         WriteBackPlan& plan);

// Step 1/3 and 2/3: the head and the edited cut's audio, patched and walked.
// reason, when given, says why a copy failed.
bool copyHead(analysis::ByteReader& source, WriteBackPlan& plan, analysis::ByteWriter& out,
              std::string* reason = nullptr);
bool copyEditedAudio(analysis::ByteReader& cut, WriteBackPlan& plan, analysis::ByteWriter& out,
                     std::string* reason = nullptr);

// Step 3/3: the source's tail.
bool copyTail(analysis::ByteReader& source, WriteBackPlan& plan, analysis::ByteWriter& out,
              std::string* reason = nullptr);

// After the copies: waits for the plan started beside them and overwrites the
// output's header with the corrected one when the counts changed. False when
// the plan's reading or the write failed.
bool finishHeaderUpdate(WriteBackPlan& plan, analysis::ByteWriter& out,
                        std::string* reason = nullptr);

// The line naming what the edited cut lost, when it lost anything.
std::optional<std::string> leftOutLine(const CutAudio& audio);

// Fills the result's fields and logs the header, seam and encoder lines.
void reportWriteBack(const WriteBackPlan& plan, ReplaceResult& result, LogSink& log);

}  // namespace splicora::cutsplice
