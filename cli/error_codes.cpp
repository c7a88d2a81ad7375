/*
 * Maps the command line's failures to stable codes and to the names scripts see. It covers the
 * core's refusal lines, which are found by prefix in a log and refined by the bracketed reason at
 * their end, and also open, write and stream failures. kNames gives each code its name and the
 * order that allErrorCodes returns. kRefusals pairs the start of each refusal line with a code and
 * a Reason that says how the bracketed text may change that code. failureInLog splits the log at
 * CR LF, takes the first line that starts with a table entry, cuts out its reason and passes both
 * to refine; coreFailure and analysisFailure fall back to the log's last non-empty line when
 * nothing matches.
 */
#include "error_codes.h"

#include <cerrno>

#include "../analysis/texts.h"
#include "../cutsplice/texts.h"
#include "../gapless/texts.h"
#include "../level/level_texts.h"
#include "file_io.h"
#include "messages.h"
#include "output.h"

namespace splicora::cli {

namespace {

namespace at = analysis::texts;
namespace ct = cutsplice::texts;
namespace gt = gapless::texts;
namespace lt = level::texts;

// One row of kNames: a code and the name scripts see for it.
struct CodeName {
    ErrorCode code;
    std::string_view name;
};

// Holds each code once; codeName searches it in order and allErrorCodes lists it in this order, so
// a code without a row here is named unknown and is missing from allErrorCodes.
constexpr CodeName kNames[] = {
    {ErrorCode::BadArguments, "bad_arguments"},
    {ErrorCode::SourceMissing, "source_missing"},
    {ErrorCode::RecordMissing, "record_missing"},
    {ErrorCode::CutMissing, "cut_missing"},
    {ErrorCode::WavMissing, "wav_missing"},
    {ErrorCode::NotRegularFile, "not_regular_file"},
    {ErrorCode::ReadFailed, "read_failed"},
    {ErrorCode::TooLarge, "too_large"},
    {ErrorCode::NotMpeg, "not_mpeg"},
    {ErrorCode::AnalysisStopped, "analysis_stopped"},
    {ErrorCode::RangeOutside, "range_outside"},
    {ErrorCode::OutputExists, "output_exists"},
    {ErrorCode::OutputIsInput, "output_is_input"},
    {ErrorCode::RecordInvalid, "record_invalid"},
    {ErrorCode::CutInvalid, "cut_invalid"},
    {ErrorCode::WavInvalid, "wav_invalid"},
    {ErrorCode::SourceChanged, "source_changed"},
    {ErrorCode::DecodeFailed, "decode_failed"},
    {ErrorCode::EncodeFailed, "encode_failed"},
    {ErrorCode::WriteFailed, "write_failed"},
    {ErrorCode::DiskFull, "disk_full"},
    {ErrorCode::NoSilence, "no_silence"},
    {ErrorCode::CueInvalid, "cue_invalid"},
    {ErrorCode::GainClamped, "gain_clamped"},
    {ErrorCode::LayerUnsupported, "layer_unsupported"},
    {ErrorCode::UndoMismatch, "undo_mismatch"},
    {ErrorCode::FreeFormat, "free_format"},
    {ErrorCode::FormatMismatch, "format_mismatch"},
};

// How the reason in brackets after a refusal line refines its code.
enum class Reason {
    None,    // the line's code holds whatever the reason
    Input,   // an input could not be opened: missing, not a file, unreadable
    Output,  // an output could not be written: no space, or another failure
    Record,  // the record could not be read: missing, unreadable or invalid
    Coding,  // decoding or re-encoding failed, or the source's frames changed
};

struct Refusal {
    std::string_view line;  // the line's start: its text up to the reason
    // The code the line reports when refine leaves it as it is.
    ErrorCode code;
    // How the bracketed reason may replace code; rows whose line has no reason keep None.
    Reason reason = Reason::None;
};

// Every line with which the core refuses, and its code.
constexpr Refusal kRefusals[] = {
    // The level changes.
    {lt::kClampRefusedStart, ErrorCode::GainClamped},
    {lt::kNotLayer3, ErrorCode::LayerUnsupported},
    {lt::kOpenFailed, ErrorCode::SourceMissing, Reason::Input},
    {lt::kReadFailed, ErrorCode::ReadFailed},
    {lt::kWriteFailed, ErrorCode::WriteFailed, Reason::Output},
    {lt::kOutputIsSource, ErrorCode::OutputIsInput},
    {lt::kRecordMismatch, ErrorCode::UndoMismatch},
    {lt::kRecordFailed, ErrorCode::WriteFailed, Reason::Output},
    {lt::kInPlaceFailed, ErrorCode::WriteFailed, Reason::Output},
    // The analysis.
    {at::kCannotOpen, ErrorCode::SourceMissing, Reason::Input},
    {at::kReadFailed, ErrorCode::ReadFailed},
    {at::kTooLarge, ErrorCode::TooLarge},
    {at::kNoFrame, ErrorCode::NotMpeg},
    // The cut.
    {ct::kExtractNothing, ErrorCode::RangeOutside},
    {ct::kExtractSourceOpen, ErrorCode::SourceMissing, Reason::Input},
    {ct::kExtractSourceShort, ErrorCode::SourceChanged},
    {ct::kExtractSourceChanged, ErrorCode::SourceChanged},
    {ct::kExtractCopyFailed, ErrorCode::WriteFailed, Reason::Output},
    {ct::kExtractWriteFailed, ErrorCode::WriteFailed, Reason::Output},
    {ct::kExtractRecordRefused, ErrorCode::WriteFailed, Reason::Output},
    {ct::kExtractNameClash, ErrorCode::OutputIsInput},
    {ct::kRecordWriteFailed, ErrorCode::WriteFailed, Reason::Output},
    // The write-back.
    {ct::kRecordReadFailed, ErrorCode::RecordInvalid, Reason::Record},
    {ct::kReplaceSourceOpen, ErrorCode::SourceMissing, Reason::Input},
    {ct::kReplaceCutOpen, ErrorCode::CutMissing, Reason::Input},
    {ct::kReplaceCutEmpty, ErrorCode::CutInvalid},
    {ct::kReplaceBadPositions, ErrorCode::SourceChanged},
    {ct::kReplaceOutputIsInput, ErrorCode::OutputIsInput},
    {ct::kAttributesDiffer, ErrorCode::CutInvalid},
    {ct::kReplaceCopyFailed, ErrorCode::WriteFailed, Reason::Output},
    {ct::kReplaceWriteFailed, ErrorCode::WriteFailed, Reason::Output},
    // The export and the splice from a WAV file.
    {gt::kExportFailed, ErrorCode::WriteFailed, Reason::Coding},
    {gt::kWavOpen, ErrorCode::WavMissing, Reason::Input},
    {gt::kWavFormat, ErrorCode::WavInvalid},
    {gt::kWavRate, ErrorCode::WavInvalid},
    {gt::kWavEmpty, ErrorCode::WavInvalid},
    {gt::kWavRead, ErrorCode::WavInvalid, Reason::Input},
    {gt::kSourceAnalysis, ErrorCode::AnalysisStopped},
    {gt::kRecordFrames, ErrorCode::SourceChanged},
    {gt::kReencodeFailed, ErrorCode::EncodeFailed, Reason::Coding},
};

// True when s begins with prefix; substr clamps its length, so an s shorter than prefix compares
// unequal.
bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Compares reason with the whole text that analysis::errnoReason gives for err, so reasons are
// matched as texts, not as errno values.
bool isReason(std::string_view reason, int err) { return reason == analysis::errnoReason(err); }

// ENOTDIR counts as missing too: a path whose parent is not a folder names no file.
bool isMissing(std::string_view reason) {
    return isReason(reason, ENOENT) || isReason(reason, ENOTDIR);
}

// A folder by errno, or the analysis's own text for a path that is no regular file.
bool isNotRegular(std::string_view reason) {
    return isReason(reason, EISDIR) || reason == at::kNotRegularFile;
}

// EDQUOT, an exhausted quota, is reported as a full disk just like ENOSPC.
bool isDiskFull(std::string_view reason) {
    return isReason(reason, ENOSPC) || isReason(reason, EDQUOT);
}

// The code of a refusal line given the reason in its brackets (empty: none).
ErrorCode refine(const Refusal& r, std::string_view reason) {
    // Each case reads the reason against the kind of failure its row allows, and an unmatched
    // reason keeps the row's code. For example, the kWavRead row (WavInvalid, Input) becomes
    // NotRegularFile with an EISDIR reason and ReadFailed with an unknown reason, while a missing
    // file keeps WavInvalid, since that row's code is passed as the missing code.
    switch (r.reason) {
        case Reason::None:
            break;
        case Reason::Input:
            // A WAV that opens but holds no audio is reported as an invalid WAV, not as an open
            // failure.
            if (reason == gt::kNotAudio) return ErrorCode::WavInvalid;
            return openFailureCode(reason, r.code);
        case Reason::Output:
            return isDiskFull(reason) ? ErrorCode::DiskFull : r.code;
        case Reason::Record:
            // Order of checks: file-system reasons first, then the write-back's own reason texts;
            // any other reason makes the record invalid.
            if (isMissing(reason)) return ErrorCode::RecordMissing;
            if (isNotRegular(reason)) return ErrorCode::NotRegularFile;
            if (reason == ct::kReasonNoFrameAtStart) return ErrorCode::SourceChanged;
            if (reason == ct::kReasonReadFailed) return ErrorCode::ReadFailed;
            return ErrorCode::RecordInvalid;
        case Reason::Coding:
            // The decoder's reason only has to begin with kDecoderFailed and may carry more text
            // after it; every other reason here must match as a whole.
            if (startsWith(reason, gt::kDecoderFailed)) return ErrorCode::DecodeFailed;
            if (reason == gt::kSourceFramesChanged) return ErrorCode::SourceChanged;
            if (reason == gt::kNoFrames || reason == gt::kUnsupportedFrames)
                return ErrorCode::NotMpeg;
            if (reason == gt::kOnlyInfoFrame) return ErrorCode::RangeOutside;
            if (reason == gt::kSourceChanged) return ErrorCode::SourceChanged;
            if (reason == gt::kWavTooLong) return ErrorCode::TooLarge;
            if (reason == gt::kReadFailed) return ErrorCode::ReadFailed;
            // Disk-full is checked after the export's own reasons; anything left keeps the row's
            // code.
            if (isDiskFull(reason)) return ErrorCode::DiskFull;
            return r.code;
    }
    // Reached for Reason::None, whose reason is ignored.
    return r.code;
}

// The log's lines, without their CR LF.
std::vector<std::string_view> logLines(std::string_view log) {
    // Splits only at CR LF, so a lone LF stays inside a line. The loop stops once the rest is
    // empty, so a log ending in CR LF gets no empty last line, while an empty line between two CR
    // LFs is kept.
    std::vector<std::string_view> lines;
    while (!log.empty()) {
        const size_t end = log.find("\r\n");
        lines.push_back(log.substr(0, end));
        if (end == std::string_view::npos) break;
        log.remove_prefix(end + 2);
    }
    return lines;
}

// The log's last line that is not empty.
std::string lastLine(std::string_view log) {
    // Trailing empty lines are dropped: for "a\r\nb\r\n\r\n" the lines are a, b and an empty one,
    // and b is returned; an empty log gives an empty string.
    std::vector<std::string_view> lines = logLines(log);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines.empty() ? std::string() : std::string(lines.back());
}

// Shared by setJsonUsageErrors and jsonUsageErrors; it is false until set.
bool g_jsonUsageErrors = false;

}  // namespace

// A linear search over kNames; a value with no row yields unknown.
std::string_view codeName(ErrorCode code) {
    for (const CodeName& n : kNames)
        if (n.code == code) return n.name;
    return "unknown";
}

const std::vector<ErrorCode>& allErrorCodes() {
    // A function-local static, built from kNames on the first call and returned by reference for
    // the rest of the program.
    static const std::vector<ErrorCode> codes = [] {
        std::vector<ErrorCode> all;
        for (const CodeName& n : kNames) all.push_back(n.code);
        return all;
    }();
    return codes;
}

JsonObject& addError(JsonObject& o, const Failure& failure) {
    JsonObject error;
    // The message is translated with localizedText. The inner object is serialized and added as
    // raw JSON under error, and the outer object is returned so calls can be chained.
    error.add("code", codeName(failure.code)).add("message", localizedText(failure.message));
    return o.addJson("error", error.str());
}

ErrorCode openFailureCode(std::string_view reason, ErrorCode missing) {
    // A missing file yields the caller's code, so one rule serves source, cut, record and WAV
    // opens; every reason that is neither missing nor not-regular becomes ReadFailed.
    if (isMissing(reason)) return missing;
    if (isNotRegular(reason)) return ErrorCode::NotRegularFile;
    return ErrorCode::ReadFailed;
}

ErrorCode writeFailureCode(std::string_view text) {
    // Uses ends_with because text is a whole message with the errno reason at its end; a message
    // ending in the ENOSPC or EDQUOT reason becomes DiskFull.
    for (const int err : {ENOSPC, EDQUOT})
        if (text.ends_with(analysis::errnoReason(err))) return ErrorCode::DiskFull;
    return ErrorCode::WriteFailed;
}

ErrorCode streamFailureCode(stream::StreamErrorCode code) {
    // Open, Read and Stopped, and any value outside the listed ones, fall through to ReadFailed.
    switch (code) {
        case stream::StreamErrorCode::NoFrames:
            return ErrorCode::NotMpeg;
        case stream::StreamErrorCode::FreeFormat:
            return ErrorCode::FreeFormat;
        case stream::StreamErrorCode::Open:
        case stream::StreamErrorCode::Read:
        case stream::StreamErrorCode::Stopped:
            break;
    }
    return ErrorCode::ReadFailed;
}

std::optional<Failure> failureInLog(std::string_view log) {
    for (const std::string_view line : logLines(log)) {
        for (const Refusal& r : kRefusals) {
            // Lines are tried in log order and, within a line, rows in table order, so the first
            // matching line and its earliest matching row decide.
            if (!startsWith(line, r.line)) continue;
            // The reason: what stands between an opening bracket that ends
            // the line's start and the line's closing bracket.
            std::string_view reason;
            // Only a row whose start ends with an opening bracket has a reason, and only if the
            // line ends with the closing one; the reason is the text between them. For a
            // 20-character start on a 31-character line, the reason is the 10 characters from
            // position 20; otherwise it stays empty.
            if (r.line.ends_with("(") && line.ends_with(")"))
                reason = line.substr(r.line.size(), line.size() - r.line.size() - 1);
            // The whole line becomes the message.
            return Failure{refine(r, reason), std::string(line)};
        }
    }
    return std::nullopt;
}

Failure coreFailure(std::string_view command, std::string_view existingOutput,
                    std::string_view log) {
    // A --no-clobber refusal takes precedence over anything in the log.
    if (!existingOutput.empty())
        return {ErrorCode::OutputExists, clobberMessage(command, existingOutput)};
    if (auto f = failureInLog(log)) return *f;
    // With no known refusal in the log, its last non-empty line is shown, and the code is
    // WriteFailed.
    return {ErrorCode::WriteFailed, lastLine(log)};
}

Failure analysisFailure(std::string_view log) {
    if (auto f = failureInLog(log)) return *f;
    // Same search as coreFailure, but an unmatched log means the analysis stopped.
    return {ErrorCode::AnalysisStopped, lastLine(log)};
}

// jsonUsageErrors returns whatever was set last.
void setJsonUsageErrors(bool on) { g_jsonUsageErrors = on; }
bool jsonUsageErrors() { return g_jsonUsageErrors; }

}  // namespace splicora::cli
