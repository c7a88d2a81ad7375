// Writing the edit list into a new file: the level changes (gains and fades
// of every range together) laid into the Layer III side information by the
// level module, as the command line's gain and fade write them; the deleted
// ranges taken out by the seam healer, as the command line's delete does,
// from the source with those level changes laid over it.
#pragma once

#include <string>

#include "cutsplice.h"
#include "edit_list.h"
#include "file_io.h"

namespace splicora::window {

// The edited file's name beside the source: NAME-edit.EXT.
std::string editedFileName(const std::string& sourcePath);

// Writes the edits of sourcePath into outPath through fs, logging what was
// done; false (with the reason logged) when nothing was written.
bool writeEdits(const std::string& sourcePath, const std::string& outPath, const EditList& edits,
                cutsplice::LogSink& log, analysis::FileSystem& fs);

}  // namespace splicora::window
