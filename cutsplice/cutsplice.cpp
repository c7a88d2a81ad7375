#include "cutsplice.h"

#include <array>

#include "cut_record.h"
#include "texts.h"
#include "utf8.h"
#include "write_back.h"

namespace splicora::cutsplice {

namespace {

std::string withReason(std::string_view message, const std::string& reason) {
    return std::string(message) + reason + std::string(texts::kClose);
}

// Header bytes 2, 3 and 4 of a frame are compared under these masks: the
// layer code; the bitrate and sampling indexes; the channel mode. Version,
// protection, padding, private bit, mode extension and emphasis may differ.
struct HeaderMask {
    uint8_t mask;
    std::string_view message;
};
constexpr std::array<HeaderMask, 3> kHeaderMasks{{
    {0x06, texts::kLayerDiffers},
    {0xFC, texts::kRateDiffers},
    {0xC0, texts::kModeDiffers},
}};

}  // namespace

ExtractResult extract(const ExtractRequest& req, LogSink& log, analysis::FileSystem& fs) {
    ExtractResult result;
    const std::string cutPath = cutFilePath(req.sourcePath, req.startFrame, req.endFrame);
    const std::string recordPath = cutRecordPath(req.sourcePath, req.startFrame, req.endFrame);
    const std::string extension = analysis::lastChars(req.sourcePath, 3);

    // The cut runs from the start frame's first byte over the last-frame
    // length past the end frame's first byte, whatever the end frame's own size.
    const int64_t n = int64_t{req.endPos} + req.lastFrameLen - req.startPos;
    if (n <= 0) {
        log.mesOut(std::string(texts::kExtractNothing));
        return result;
    }

    analysis::OpenError err;
    {
        auto source = fs.openReader(req.sourcePath, err);
        if (!source) {
            log.mesOut(withReason(texts::kExtractSourceOpen, err.message));
            return result;
        }
        // The frame index came from the analysis; the file may have changed since.
        if (req.startPos < 1 || req.startPos - 1 + n > source->size()) {
            log.mesOut(std::string(texts::kExtractSourceShort));
            return result;
        }
        auto cut = fs.createWriter(cutPath, err);
        if (!cut) {
            log.mesOut(withReason(texts::kExtractWriteFailed, err.message));
            return result;
        }
        if (!analysis::copyRange(*source, req.startPos, n, *cut)) {
            cut->abort();
            log.mesOut(std::string(texts::kExtractCopyFailed));
            return result;
        }
        if (!cut->commit()) {
            log.mesOut(
                withReason(texts::kExtractWriteFailed, std::string(texts::kReasonWriteFailed)));
            return result;
        }
    }  // both files are closed before the record is written
    result.written = true;
    result.cutPath = cutPath;

    // Only a tick suppresses the record; a greyed box still writes it.
    if (req.check1 != 1) {
        const CutRecord record{req.sourcePath, extension, req.startPos, req.endPos,
                               req.lastFrameLen};
        std::string reason;
        if (writeCutRecord(recordPath, record, fs, &reason)) {
            result.recordPath = recordPath;
        } else {
            log.mesOut(withReason(texts::kRecordWriteFailed, reason));
        }
    }
    log.mesOut(cutPath + std::string(texts::kExtracted));
    return result;
}

ReplaceResult replaceFromRecord(const std::string& recordPath, LogSink& log,
                                analysis::FileSystem& fs) {
    return replaceFromRecord(recordPath, log, ReplaceOptions{}, fs);
}

ReplaceResult replaceFromRecord(const std::string& recordPath, LogSink& log,
                                const ReplaceOptions& options, analysis::FileSystem& fs) {
    ReplaceResult result;
    CutRecord rec;
    std::string reason;
    if (!readCutRecord(recordPath, rec, fs, &reason)) {
        log.mesOut(withReason(texts::kRecordReadFailed, reason));
        return result;
    }
    // The record's last-frame length holds for the window from here on,
    // however the command ends.
    result.recordRead = true;
    result.lastFrameLen = rec.lastFrameLen;

    // The edited cut lies beside the record under the name the extraction gave it.
    const std::string cutPath = analysis::dropLastChars(recordPath, 3) + rec.extension;
    const std::string outPath =
        analysis::dropLastChars(rec.sourcePath, 4) + "-rep." + rec.extension;

    analysis::OpenError err;
    auto source = fs.openReader(rec.sourcePath, err);
    if (!source) {
        log.mesOut(withReason(texts::kReplaceSourceOpen, err.message));
        return result;
    }
    auto cut = fs.openReader(cutPath, err);
    if (!cut) {
        log.mesOut(withReason(texts::kReplaceCutOpen, err.message));
        return result;
    }

    // Head: positions 1 .. start_pos - 1 (none when start_pos is 1 or less).
    // Tail: from T = end_pos + last_frame_len to the end (none when T lies
    // just past the end). Anything else does not fit this source.
    const int64_t sourceLen = source->size();
    const int64_t tailPos = int64_t{rec.endPos} + rec.lastFrameLen;
    if (rec.startPos > sourceLen || tailPos > sourceLen + 1 || tailPos < 1 ||
        tailPos <= rec.startPos) {
        log.mesOut(std::string(texts::kReplaceBadPositions));
        return result;
    }
    if (cut->size() == 0) {
        log.mesOut(std::string(texts::kReplaceCutEmpty));
        return result;
    }
    // A record renamed by hand can make the output name one of the inputs; the
    // inputs are never written.
    if (outPath == rec.sourcePath || outPath == cutPath || fs.sameFile(outPath, rec.sourcePath) ||
        fs.sameFile(outPath, cutPath)) {
        log.mesOut(withReason(texts::kReplaceOutputIsInput, outPath));
        return result;
    }

    // The audio of the edited cut, past the tags and the metadata frame an
    // editor wrote around it, and the original cut's first audio frame.
    WriteBackPlan plan;
    {
        const auto layout = readSourceLayout(*source, rec.startPos, tailPos);
        const auto audio = layout ? findCutAudio(*cut, *source, *layout) : std::nullopt;
        if (!audio) {
            log.mesOut(std::string(texts::kReplaceCopyFailed));
            return result;
        }
        plan.layout = *layout;
        plan.audio = *audio;
    }

    // Header bytes 2 to 4 of the source's start frame and of the edited cut's
    // first audio frame (past a metadata frame on either side); reads past
    // either end give zeros.
    std::array<uint8_t, 3> a{}, b{};
    if (!source->read(plan.layout.firstAudio + 1, a.data(), a.size()) ||
        !cut->read(plan.audio.firstAudio + 1, b.data(), b.size())) {
        log.mesOut(std::string(texts::kReplaceCopyFailed));
        return result;
    }
    bool differs = false;
    for (size_t i = 0; i < kHeaderMasks.size(); ++i) {
        differs |= (a[i] & kHeaderMasks[i].mask) != (b[i] & kHeaderMasks[i].mask);
    }
    if (differs) {
        log.mesOut(std::string(texts::kAttributesDiffer));
        for (size_t i = 0; i < kHeaderMasks.size(); ++i) {
            if ((a[i] & kHeaderMasks[i].mask) != (b[i] & kHeaderMasks[i].mask)) {
                log.mesOut(std::string(kHeaderMasks[i].message));
            }
        }
        return result;
    }

    // What the copies change: the output's header, the frames at the seams.
    if (!planWriteBack(*source, *cut, options, plan)) {
        log.mesOut(std::string(texts::kReplaceCopyFailed));
        return result;
    }

    auto out = fs.createWriter(outPath, err);
    if (!out) {
        log.mesOut(withReason(texts::kReplaceWriteFailed, err.message));
        return result;
    }
    const auto failCopy = [&] {
        out->abort();
        log.mesOut(std::string(texts::kReplaceCopyFailed));
        return result;
    };

    if (rec.startPos > 1) {
        log.mesOut(std::string(texts::kStep1Start));
        if (!copyHead(*source, plan, *out)) return failCopy();
        log.mesOut(std::string(texts::kStep1End));
    } else {
        log.mesOut(std::string(texts::kStep1Skip));
    }

    log.mesOut(std::string(texts::kStep2Start));
    if (!copyEditedAudio(*cut, plan, *out)) return failCopy();
    log.mesOut(std::string(texts::kStep2End));
    if (const auto line = leftOutLine(plan.audio)) log.mesOut(*line);
    cut.reset();

    const bool tail = tailPos <= sourceLen;
    if (tail) {
        log.mesOut(std::string(texts::kStep3Start));
        if (!copyPiece(*source, tailPos, sourceLen - tailPos + 1, *out, plan.sourcePatches))
            return failCopy();
    } else {
        log.mesOut(std::string(texts::kStep3Skip));
    }
    source.reset();
    if (!out->commit()) {
        log.mesOut(withReason(texts::kReplaceWriteFailed, std::string(texts::kReasonWriteFailed)));
        return result;
    }
    if (tail) log.mesOut(std::string(texts::kStep3End));
    result.written = true;
    result.outputPath = outPath;
    reportWriteBack(plan, result, log);
    return result;
}

}  // namespace splicora::cutsplice
