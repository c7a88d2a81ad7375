#include "cut_record.h"

#include "texts.h"
#include "utf8.h"
#include "value_lines.h"

namespace splicora::cutsplice {

namespace {
// The source path without its last 4 characters ("song.mp3" -> "song") and
// the frame range, as both generated names begin.
std::string rangeStem(const std::string& sourcePath, int32_t startFrame, int32_t endFrame) {
    return analysis::dropLastChars(sourcePath, 4) + "-(" + std::to_string(startFrame) + "-" +
           std::to_string(endFrame);
}
}  // namespace

std::string cutRecordPath(const std::string& sourcePath, int32_t startFrame, int32_t endFrame) {
    return rangeStem(sourcePath, startFrame, endFrame) + ").ini";
}

std::string cutFilePath(const std::string& sourcePath, int32_t startFrame, int32_t endFrame) {
    return rangeStem(sourcePath, startFrame, endFrame) + ")." + analysis::lastChars(sourcePath, 3);
}

bool writeCutRecord(const std::string& recordPath, const CutRecord& r, analysis::FileSystem& fs,
                    std::string* error) {
    ValueLinesWriter w;
    w.text(r.sourcePath);
    w.text(r.extension);
    w.number(r.startPos);
    w.number(r.endPos);
    w.number(r.lastFrameLen);
    return writeValueLinesFile(recordPath, w, fs, error);
}

bool readCutRecord(const std::string& recordPath, CutRecord& out, analysis::FileSystem& fs,
                   std::string* error) {
    ValueLinesReader in;
    if (!in.open(recordPath, fs, error)) return false;
    CutRecord r;
    int line = 1;
    const bool ok = in.readText(r.sourcePath) && ++line && in.readText(r.extension) && ++line &&
                    in.readInt32(r.startPos) && ++line && in.readInt32(r.endPos) && ++line &&
                    in.readInt32(r.lastFrameLen);
    if (!ok) {
        if (error) *error = std::to_string(line) + std::string(texts::kReasonLineB);
        return false;
    }
    out = r;
    return true;
}

}  // namespace splicora::cutsplice
