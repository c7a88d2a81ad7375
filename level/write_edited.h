// Writing a level change into a new file through the writer every output
// takes (temporary file beside the target, sync, rename, folder sync): the
// source's bytes with the edited frame heads, copied in the same pass that
// works out the edit.
#pragma once

#include <memory>
#include <string>

#include "cutsplice.h"
#include "file_io.h"
#include "gain_edit.h"

namespace splicora::level {

// The default output beside the source: NAME-suffix.EXT.
std::string outputBeside(const std::string& sourcePath, const std::string& suffix);

// An edited copy on its way to its output.
struct EditedOutput {
    std::string path;
    std::unique_ptr<analysis::ByteWriter> writer;  // nothing when the output is refused
    std::string refusal;         // the log line that says why there is no writer
    std::string existingOutput;  // set when noClobber refused an existing output
};

// Opens the output of an edited copy of the source. Nothing is opened when
// outPath names the source itself, exists while noClobber is set, or cannot
// be created: finishEdited says so. A writer dropped unfinished leaves nothing.
EditedOutput openEdited(const analysis::ByteReader& source, const std::string& sourcePath,
                        const std::string& outPath, bool noClobber, analysis::FileSystem& fs);

struct WriteResult {
    bool written = false;
    std::string existingOutput;  // set when noClobber refused an existing output
};

// Completes the copy that planLevelEdit wrote through sinks.copy: the tag
// change laid over it, then the commit; says in log what became of it.
WriteResult finishEdited(EditedOutput& out, const LevelEdit& edit, const EditSinks& sinks,
                         cutsplice::LogSink& log);

}  // namespace splicora::level
