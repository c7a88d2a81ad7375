/*
 * Builds every output name from the source path, checks a cut record before it is written or
 * taken, and writes or reads it as value lines. rangeStem feeds cutRecordPath and cutFilePath, so
 * for "song.mp3" and frames 3 to 7 they give "song-(3-7).ini" and "song-(3-7).mp3";
 * replaceOutputPath gives "song-rep.mp3". Writing and reading both run cutRecordFault, so a record
 * that would be refused on reading is never written.
 */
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

std::string replaceOutputPath(const CutRecord& r) {
    return analysis::dropLastChars(r.sourcePath, 4) + "-rep." + r.extension;
}

int32_t endFrameLength(const std::vector<int32_t>& frameIndex, int32_t endFrame,
                       int32_t lastFrameLen) {
    // frameIndex holds each frame's first byte, so entry endFrame is the next frame's start: with
    // {1, 418, 836}, endFrame 2 gives 836 - 418 = 418, while endFrame 3 (no next frame) or 0 falls
    // back to lastFrameLen.
    if (endFrame < 1 || static_cast<size_t>(endFrame) >= frameIndex.size()) return lastFrameLen;
    return frameIndex[static_cast<size_t>(endFrame)] -
           frameIndex[static_cast<size_t>(endFrame - 1)];
}

std::string sourceNameFault(const std::string& sourcePath) {
    const size_t slash = sourcePath.rfind('/');
    // Only the name after the last "/" is checked, so a dot in a folder name cannot pass for an
    // extension.
    const std::string name = slash == std::string::npos ? sourcePath : sourcePath.substr(slash + 1);
    if (analysis::charCount(name) < 4 || analysis::lastChars(name, 4)[0] != '.') {
        return std::string(texts::kReasonNoExtension);
    }
    return {};
}

std::string cutRecordFault(const CutRecord& r) {
    // Line breaks and NUL are checked first: they would split or cut the record's lines, whatever
    // the extension.
    if (r.sourcePath.find_first_of("\r\n") != std::string::npos) {
        return std::string(texts::kReasonPathLineBreak);
    }
    if (r.sourcePath.find('\0') != std::string::npos) return std::string(texts::kReasonPathNul);
    std::string lower = r.extension;
    for (char& c : lower) {
        // Only ASCII letters are lowered, so the list accepts "MP3", but the comparison with the
        // path's last 3 characters that follows is exact.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (lower != "mp2" && lower != "mp3" && lower != "mpa") {
        return std::string(texts::kReasonBadExtension);
    }
    if (r.extension != analysis::lastChars(r.sourcePath, 3)) {
        return std::string(texts::kReasonExtensionMismatch);
    }
    return sourceNameFault(r.sourcePath);
}

bool writeCutRecord(const std::string& recordPath, const CutRecord& r, analysis::FileSystem& fs,
                    std::string* error, uint32_t permissionBits) {
    return commitPrepared(prepareCutRecord(recordPath, r, fs, error, permissionBits), error);
}

std::unique_ptr<analysis::ByteWriter> prepareCutRecord(const std::string& recordPath,
                                                       const CutRecord& r, analysis::FileSystem& fs,
                                                       std::string* error,
                                                       uint32_t permissionBits) {
    if (std::string fault = cutRecordFault(r); !fault.empty()) {
        if (error) *error = std::move(fault);
        return nullptr;
    }
    ValueLinesWriter w;
    w.text(r.sourcePath);
    w.text(r.extension);
    w.number(r.startPos);
    w.number(r.endPos);
    w.number(r.lastFrameLen);
    // The sixth line is written only when a CRC is known, so the record then reads back as five
    // lines.
    if (r.rangeCrc) w.number(*r.rangeCrc);
    return prepareValueLinesFile(recordPath, w, fs, error, permissionBits);
}

bool readCutRecord(const std::string& recordPath, CutRecord& out, analysis::FileSystem& fs,
                   std::string* error) {
    ValueLinesReader in;
    if (!in.open(recordPath, fs, error)) return false;
    // Values go into a local record and reach out only after every check, so out is left untouched
    // on failure.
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
    if (!in.readOptionalUInt32(r.rangeCrc)) return fail(6);
    // The read record faces the same checks as a written one, as a record may have been edited by
    // hand.
    if (std::string fault = cutRecordFault(r); !fault.empty()) {
        if (error) *error = std::move(fault);
        return false;
    }
    out = r;
    return true;
}

}  // namespace splicora::cutsplice
