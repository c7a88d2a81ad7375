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
                    std::string* error, uint32_t permissionBits) {
    ValueLinesWriter w;
    w.text(r.sourcePath);
    w.text(r.extension);
    w.number(r.startPos);
    w.number(r.endPos);
    w.number(r.lastFrameLen);
    return writeValueLinesFile(recordPath, w, fs, error, permissionBits);
}

bool readCutRecord(const std::string& recordPath, CutRecord& out, analysis::FileSystem& fs,
                   std::string* error) {
    ValueLinesReader in;
    if (!in.open(recordPath, fs, error)) return false;
    CutRecord r;
    // The line that failed is named in the reason.
    const auto fail = [&](int line) {
        if (error) *error = std::to_string(line) + std::string(texts::kReasonLineB);
        return false;
    };
    if (!in.readText(r.sourcePath)) return fail(1);
    if (!in.readText(r.extension)) return fail(2);
    if (!in.readInt32(r.startPos)) return fail(3);
    if (!in.readInt32(r.endPos)) return fail(4);
    if (!in.readInt32(r.lastFrameLen)) return fail(5);
    // Paths are UTF-8 text; a NUL byte or broken UTF-8 names no file we could
    // open safely, so such a record is not taken at all.
    if (!analysis::isValidUtf8Text(r.sourcePath)) return fail(1);
    if (!analysis::isValidUtf8Text(r.extension)) return fail(2);
    out = r;
    return true;
}

}  // namespace splicora::cutsplice
