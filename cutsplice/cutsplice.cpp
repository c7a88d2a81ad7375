#include "cutsplice.h"

#include <array>
#include <mutex>

#include "crc32.h"
#include "cut_header.h"
#include "cut_record.h"
#include "range_check.h"
#include "record_source.h"
#include "texts.h"
#include "utf8.h"
#include "value_lines.h"
#include "write_back.h"

namespace splicora::cutsplice {

namespace {

std::string withReason(std::string_view message, const std::string& reason) {
    return std::string(message) + reason + std::string(texts::kClose);
}

// A line that ends in "。", with the reason added in brackets when one is known.
std::string withOptionalReason(std::string_view message, const std::string& reason) {
    if (reason.empty()) return std::string(message);
    return std::string(message) + "(" + reason + std::string(texts::kClose);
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

// True when the bytes at pos start a frame header: of the given kind, or of
// any kind when kind is null. Bytes before the file or past its end read as
// zeros and start none.
bool startsFrameAt(analysis::ByteReader& in, int64_t pos, const analysis::FrameKind* kind,
                   bool& readFailed) {
    analysis::HeaderBytes h{};
    readFailed = !in.read(pos, h.data(), h.size());
    if (readFailed) return false;
    return kind ? analysis::startsFrameOfKind(h, *kind) : analysis::isFrameStart(h);
}

// True when the cut and its record would get one name: a source whose name
// ends in "ini" (any case, as a case-blind file system sees it).
bool cutTakesRecordName(const std::string& cutPath, const std::string& recordPath) {
    if (cutPath.size() != recordPath.size()) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < cutPath.size(); ++i) {
        if (lower(cutPath[i]) != lower(recordPath[i])) return false;
    }
    return true;
}

// The record could not be committed after its cut was: an older record of
// that name now describes another cut and must not stay beside it.
void removeStaleRecord(const std::string& recordPath, LogSink& log, analysis::FileSystem& fs) {
    if (!fs.exists(recordPath)) return;
    const bool removed = fs.removeFile(recordPath);
    log.mesOut(
        withReason(removed ? texts::kStaleRecordRemoved : texts::kStaleRecordKept, recordPath));
}

// Keeps the lines of a write-back until its range check has passed, then
// passes them on, and every later one as it comes: a refused write-back logs
// only its refusal. Lines may come from two threads (the write-back's and the
// check's); they reach the log one at a time, in order.
class HeldLog : public LogSink {
  public:
    explicit HeldLog(LogSink& log) : m_log(log) {}
    void mesOut(const std::string& line) override {
        const std::lock_guard lock(m_mutex);
        if (m_released)
            m_log.mesOut(line);
        else
            m_lines.push_back(line);
    }
    void release() {
        const std::lock_guard lock(m_mutex);
        if (m_released) return;
        m_released = true;
        for (const std::string& line : m_lines) m_log.mesOut(line);
        m_lines.clear();
    }

  private:
    LogSink& m_log;
    std::mutex m_mutex;
    bool m_released = false;
    std::vector<std::string> m_lines;
};

// The write-back from the source's check on: the edited cut's audio, its
// frames compared with the source's, the plan and the three copies. The
// range check runs meanwhile; nothing is committed before it has passed.
ReplaceResult writeBack(const CutRecord& rec, std::unique_ptr<analysis::ByteReader> source,
                        std::unique_ptr<analysis::ByteReader> cut, const std::string& outPath,
                        const ReplaceOptions& options, analysis::FileSystem& fs, LogSink& log,
                        RangeCheck& check, ReplaceResult result);

}  // namespace

ExtractResult extract(const ExtractRequest& req, LogSink& log, analysis::FileSystem& fs) {
    ExtractResult result;
    // Every output name is made from the source's: one that would not stay
    // in the source's folder stops the cut before anything else.
    if (!sourceNameFault(req.sourcePath).empty()) {
        log.mesOut(withReason(texts::kExtractBadSourceName, req.sourcePath));
        return result;
    }
    const std::string cutPath = cutFilePath(req.sourcePath, req.startFrame, req.endFrame);
    const std::string recordPath = cutRecordPath(req.sourcePath, req.startFrame, req.endFrame);
    const std::string extension = analysis::lastChars(req.sourcePath, 3);
    if (req.noClobber) {
        for (const std::string& p : {cutPath, req.check1 != 1 ? recordPath : std::string()}) {
            if (!p.empty() && fs.exists(p)) {
                result.existingOutput = p;
                return result;
            }
        }
    }

    // The cut runs from the start frame's first byte to the end frame's last:
    // lastFrameLen is the end frame's length (endFrameLength).
    const int64_t n = int64_t{req.endPos} + req.lastFrameLen - req.startPos;
    if (n <= 0) {
        log.mesOut(std::string(texts::kExtractNothing));
        return result;
    }

    // Only a tick suppresses the record; a greyed box still writes it. A
    // record that could not be written as asked stops the cut before
    // anything is written.
    const bool withRecord = req.check1 != 1;
    CutRecord record{req.sourcePath, extension, req.startPos, req.endPos, req.lastFrameLen, {}};
    if (withRecord) {
        if (cutTakesRecordName(cutPath, recordPath)) {
            log.mesOut(withReason(texts::kExtractNameClash, cutPath));
            return result;
        }
        if (const std::string fault = cutRecordFault(record); !fault.empty()) {
            log.mesOut(withReason(texts::kExtractRecordRefused, fault));
            return result;
        }
    }

    analysis::OpenError err;
    uint32_t sourceBits = 0;  // the cut and its record are no more open than the source
    {
        auto source = fs.openReader(req.sourcePath, err);
        if (!source) {
            log.mesOut(withReason(texts::kExtractSourceOpen, err.message));
            return result;
        }
        // The frame index came from the analysis; the file may have changed
        // since: shortened, or another file put in its place.
        if (req.startPos < 1 || req.startPos - 1 + n > source->size()) {
            log.mesOut(std::string(texts::kExtractSourceShort));
            return result;
        }
        bool readFailed = false;
        if (!startsFrameAt(*source, req.startPos, &req.frameKind, readFailed)) {
            log.mesOut(
                std::string(readFailed ? texts::kExtractCopyFailed : texts::kExtractSourceChanged));
            return result;
        }
        // A cut from the source's own header frame starts with that frame
        // recounted for the cut.
        bool readOk = true;
        const auto layout = readSourceLayout(*source, req.startPos, req.startPos + n);
        const auto header = layout ? cutHeaderFrame(*source, *layout, readOk) : std::nullopt;
        if (!layout || !readOk) {
            log.mesOut(std::string(texts::kExtractCopyFailed));
            return result;
        }
        auto cut = fs.createWriter(cutPath, err);
        if (!cut) {
            log.mesOut(withReason(texts::kExtractWriteFailed, err.message));
            return result;
        }
        sourceBits = source->permissions();
        cut->limitPermissions(sourceBits);
        if (req.noClobber) cut->refuseReplace();
        std::string why;
        // The record keeps the CRC-32 of the bytes cut, taken on the way
        // (without a record the kernel may copy them).
        uint32_t crc = 0;
        analysis::CopyHook takeCrc;
        if (withRecord) {
            takeCrc = [&crc](int64_t, std::span<uint8_t> chunk) { crc = crc32(chunk, crc); };
        }
        int64_t from = req.startPos;
        if (header) {
            // The record's CRC covers the source's bytes, its header frame too.
            crc = crc32(layout->firstFrame->bytes);
            if (!cut->write(header->data(), header->size())) {
                const std::string reason = cut->error();
                cut->abort();
                log.mesOut(withOptionalReason(texts::kExtractCopyFailed, reason));
                return result;
            }
            from = layout->firstAudio;
        }
        if (!analysis::copyRange(*source, from, n - (from - req.startPos), *cut, &why, takeCrc)) {
            cut->abort();
            log.mesOut(withOptionalReason(texts::kExtractCopyFailed, why));
            return result;
        }
        record.rangeCrc = crc;
        source.reset();
        // Both go to their temporary files first; then the cut is committed
        // and its record after it, so a record never stands beside a cut it
        // does not describe.
        std::unique_ptr<analysis::ByteWriter> recordWriter;
        if (withRecord) {
            std::string reason;
            recordWriter = prepareCutRecord(recordPath, record, fs, &reason, sourceBits);
            if (!recordWriter) {
                cut->abort();
                log.mesOut(withReason(texts::kExtractRecordRefused, reason));
                return result;
            }
            if (req.noClobber) recordWriter->refuseReplace();
        }
        if (!cut->commit()) {
            if (cut->replaceRefused()) {
                result.existingOutput = cutPath;
                return result;
            }
            log.mesOut(withReason(texts::kExtractWriteFailed, writeFailureReason(*cut)));
            return result;
        }
        result.written = true;
        result.cutPath = cutPath;
        if (recordWriter) {
            if (recordWriter->commit()) {
                result.recordPath = recordPath;
            } else if (recordWriter->replaceRefused()) {
                // A record appeared meanwhile and is left alone; the cut, new
                // and without its record, goes again and nothing is written.
                fs.removeFile(cutPath);
                result = {};
                result.existingOutput = recordPath;
                return result;
            } else {
                result.recordFailed = true;
                log.mesOut(withReason(texts::kRecordWriteFailed, writeFailureReason(*recordWriter)));
                removeStaleRecord(recordPath, log, fs);
            }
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
    // A folder moved with its record: the source is taken from beside the record.
    if (!locateRecordSource(recordPath, rec, log, fs)) return result;

    // The edited cut lies beside the record under the name the extraction gave it.
    const std::string cutPath = analysis::dropLastChars(recordPath, 3) + rec.extension;
    const std::string outPath = replaceOutputPath(rec);
    if (options.noClobber && fs.exists(outPath)) {
        result.existingOutput = outPath;
        return result;
    }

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

    // The source must still hold a frame at start_pos; a record whose source
    // has changed, or that points anywhere else, is not taken at all.
    bool readFailed = false;
    if (!startsFrameAt(*source, rec.startPos, nullptr, readFailed)) {
        if (readFailed) {
            log.mesOut(std::string(texts::kReplaceCopyFailed));
            return result;
        }
        log.mesOut(withReason(texts::kRecordReadFailed, std::string(texts::kReasonNoFrameAtStart)));
        return {};  // last_frame_len stays as it was
    }
    // The same size and frames are not enough: the bytes the cut was taken
    // from must be those the record's CRC-32 describes. They are checked
    // beside the copies, and the write-back's lines wait for the check, so
    // that the log reads as if it had come first.
    HeldLog held(log);
    RangeCheck check(*source, rec, [&held] { held.release(); });
    ReplaceResult written = writeBack(rec, std::move(source), std::move(cut), outPath, options, fs,
                                      held, check, result);
    if (!check.passed(log)) return result;
    return written;
}

namespace {

ReplaceResult writeBack(const CutRecord& rec, std::unique_ptr<analysis::ByteReader> source,
                        std::unique_ptr<analysis::ByteReader> cut, const std::string& outPath,
                        const ReplaceOptions& options, analysis::FileSystem& fs, LogSink& log,
                        RangeCheck& check, ReplaceResult result) {
    const int64_t sourceLen = source->size();
    const int64_t tailPos = int64_t{rec.endPos} + rec.lastFrameLen;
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
    // A cut of the source's own metadata frame alone (the range of frame 1
    // when that is the Info frame) has no room for an audio frame header
    // after it: there is nothing to compare.
    constexpr int64_t kHeaderBytes = 4;
    const bool onlySourcesMetadata = plan.audio.metadataIsSources &&
                                     plan.audio.end - plan.audio.firstAudio < kHeaderBytes;
    bool differs = false;
    for (size_t i = 0; i < kHeaderMasks.size() && !onlySourcesMetadata; ++i) {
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

    analysis::OpenError err;
    auto out = fs.createWriter(outPath, err);
    if (!out) {
        log.mesOut(withReason(texts::kReplaceWriteFailed, err.message));
        return result;
    }
    out->limitPermissions(source->permissions());
    if (options.noClobber) out->refuseReplace();
    std::string why;
    const auto failCopy = [&] {
        out->abort();
        log.mesOut(withOptionalReason(texts::kReplaceCopyFailed, why));
        return result;
    };
    // A range that no longer matches ends the copies at the next step; the
    // caller logs the refusal.
    const auto abandon = [&] {
        out->abort();
        return result;
    };
    if (!prepareHeaderUpdate(*source, *cut, out->canRewrite(), plan)) return failCopy();

    if (rec.startPos > 1) {
        log.mesOut(std::string(texts::kStep1Start));
        if (!copyHead(*source, plan, *out, &why)) return failCopy();
        log.mesOut(std::string(texts::kStep1End));
    } else {
        log.mesOut(std::string(texts::kStep1Skip));
    }

    if (check.refusedAlready()) return abandon();
    log.mesOut(std::string(texts::kStep2Start));
    if (!copyEditedAudio(*cut, plan, *out, &why)) return failCopy();
    log.mesOut(std::string(texts::kStep2End));
    if (const auto line = leftOutLine(plan.audio)) log.mesOut(*line);
    cut.reset();

    if (check.refusedAlready()) return abandon();
    const bool tail = tailPos <= sourceLen;
    if (tail) {
        log.mesOut(std::string(texts::kStep3Start));
        if (!copyTail(*source, plan, *out, &why)) return failCopy();
    } else {
        log.mesOut(std::string(texts::kStep3Skip));
    }
    source.reset();
    if (!finishHeaderUpdate(plan, *out, &why)) return failCopy();
    if (check.refusal()) return abandon();
    if (!out->commit()) {
        if (out->replaceRefused()) {
            result.existingOutput = outPath;
            return result;
        }
        log.mesOut(withReason(texts::kReplaceWriteFailed, writeFailureReason(*out)));
        return result;
    }
    if (tail) log.mesOut(std::string(texts::kStep3End));
    result.written = true;
    result.outputPath = outPath;
    reportWriteBack(plan, result, log);
    return result;
}

}  // namespace

}  // namespace splicora::cutsplice
