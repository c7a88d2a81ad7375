// Writing a level change into a new file through the writer every output
// takes (temporary file beside the target, sync, rename, folder sync): the
// source's bytes with the changed stretches laid over them.
#pragma once

#include <string>

#include "cutsplice.h"
#include "file_io.h"
#include "gain_edit.h"

namespace splicora::level {

struct WriteResult {
    bool written = false;
    std::string existingOutput;  // set when noClobber refused an existing output
};

// The default output beside the source: NAME-suffix.EXT.
std::string outputBeside(const std::string& sourcePath, const std::string& suffix);

// Writes the source with the edit into outPath. Nothing is written when
// outPath exists and noClobber is set, or when it names the source itself.
WriteResult writeEdited(analysis::ByteReader& source, const std::string& sourcePath,
                        const std::string& outPath, const LevelEdit& edit, bool noClobber,
                        cutsplice::LogSink& log, analysis::FileSystem& fs);

}  // namespace splicora::level
