// The stable codes of the command line's refusals, for scripts reading
// --json: every JSON result of a failure carries
// "error": {"code": CODE, "message": the text the user is shown}.
// The codes are a contract: add new ones, never rename or reuse one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json.h"
#include "stream.h"

namespace splicora::cli {

enum class ErrorCode {
    BadArguments,     // the command line itself is wrong (exit 2)
    SourceMissing,    // the MPEG audio file named (or recorded) does not exist
    RecordMissing,    // the cut record does not exist
    CutMissing,       // the edited cut beside the record does not exist
    WavMissing,       // the WAV file to splice from does not exist
    NotRegularFile,   // a folder, a FIFO or a device where a file was meant
    ReadFailed,       // an input could not be opened or read (permissions, I/O)
    TooLarge,         // the file is larger than 2 GiB
    NotMpeg,          // no MPEG audio frame was found
    AnalysisStopped,  // the frame scan stopped (VBR, an unexpected header, ...)
    RangeOutside,     // START and END do not name a range of the file's frames
    OutputExists,     // --no-clobber found an output in place
    OutputIsInput,    // an output would take the place of an input
    RecordInvalid,    // the cut record cannot be read as one
    CutInvalid,       // the edited cut is empty or does not match its source
    WavInvalid,       // the WAV file is not what the export wrote
    SourceChanged,    // the source no longer matches the analysis or the record
    DecodeFailed,     // the audio could not be decoded
    EncodeFailed,     // the range could not be re-encoded
    WriteFailed,      // an output could not be written
    DiskFull,         // an output could not be written: no space left
    NoSilence,        // split --silence found no silence to split at
    CueInvalid,       // the cue sheet cannot be read or is for another file
    GainClamped,      // a level change would push a granule's gain out of range
    LayerUnsupported, // a level change of a Layer I or II file
    UndoMismatch,     // an in-place change's undo record does not fit its file
    FreeFormat,       // a free-format stream: its frame lengths are unknown
    FormatMismatch,   // files to join differ in layer, sampling rate or channel count
};

// The code as scripts see it: "bad_arguments", "source_missing", ...
std::string_view codeName(ErrorCode code);

// Every code, in the order of the table: for the manual and the tests.
const std::vector<ErrorCode>& allErrorCodes();

// A refusal as a value: its code and the message the user is shown.
struct Failure {
    ErrorCode code;
    std::string message;
};

// Adds the member "error": {"code": ..., "message": ...} to o, the message in
// the user's language (messages.h).
JsonObject& addError(JsonObject& o, const Failure& failure);

// The refusal that a core log (analysis, cut, write-back, export, splice from
// a WAV file) reports: the first line of the log that is one of the core's
// refusals, and its code. Nothing when no line is one.
std::optional<Failure> failureInLog(std::string_view log);

// Why a core command (cut, splice, export) wrote nothing: the output that
// --no-clobber found in place (existingOutput, empty when none), else the
// refusal in its log, else the log's last line as WriteFailed.
Failure coreFailure(std::string_view command, std::string_view existingOutput,
                    std::string_view log);

// Why an analysis did not complete: the refusal in its log, or else the log's
// last line as AnalysisStopped.
Failure analysisFailure(std::string_view log);

// The code of an input that could not be opened for reason (the open's
// message): missing (given as missing), not a regular file, or unreadable.
ErrorCode openFailureCode(std::string_view reason, ErrorCode missing);

// WriteFailed, or DiskFull when text ends with the reason of a full disk.
ErrorCode writeFailureCode(std::string_view text);

// The code of a stream that could not be read as MPEG audio frames.
ErrorCode streamFailureCode(stream::StreamErrorCode code);

// Whether a usage error is also answered on stdout as a JSON error object
// (the command line asked for --json).
void setJsonUsageErrors(bool on);
bool jsonUsageErrors();

}  // namespace splicora::cli
