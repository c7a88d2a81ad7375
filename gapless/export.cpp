// The export half of the round trip: a frame range as a WAV file and its cut record.
#include <string>

#include "../cutsplice/texts.h"
#include "cut_record.h"
#include "gapless.h"
#include "pcm_decoder.h"
#include "record_source.h"
#include "source_stream.h"
#include "texts.h"
#include "utf8.h"
#include "value_lines.h"

namespace splicora::gapless {

std::string wavPathForRecord(const std::string& recordPath) {
    return analysis::dropLastChars(recordPath, 3) + "wav";
}

std::string editedAudioPath(const std::string& recordPath, analysis::FileSystem& fs) {
    const std::string stem = analysis::dropLastChars(recordPath, 3);
    for (const AudioFormat f : {AudioFormat::Wav16, AudioFormat::Flac, AudioFormat::Aiff}) {
        const std::string p = stem + std::string(extensionOf(f));
        if (fs.exists(p)) return p;
    }
    return wavPathForRecord(recordPath);
}

ExportResult exportRange(const std::string& sourcePath, const analysis::AnalysisResult& analysis,
                         int32_t startFrame, int32_t endFrame, cutsplice::LogSink& log,
                         analysis::FileSystem& fs, const ExportOptions& options) {
    ExportResult result;
    const auto fail = [&](std::string_view reason) {
        log.mesOut(std::string(texts::kExportFailed) + std::string(reason) +
                   std::string(texts::kClose));
        return result;
    };
    // The WAV and record names are made from the source's.
    if (const std::string fault = cutsplice::sourceNameFault(sourcePath); !fault.empty()) {
        return fail(fault);
    }
    analysis::OpenError err;
    auto reader = fs.openReader(sourcePath, err);
    if (!reader) return fail(err.message);
    std::string error;
    auto source = SourceStream::open(*reader, analysis.frameIndex, &error);
    if (!source) return fail(error);
    // A leading Info frame has no samples: a range from it starts at the first audio frame.
    const int64_t first = std::max<int64_t>(0, source->audioIndex(startFrame));
    const int64_t last = source->audioIndex(endFrame);
    if (startFrame == 1 && endFrame == 1 && source->hasInfoFrame()) {
        return fail(texts::kOnlyInfoFrame);
    }
    if (startFrame < 1 || last < first || last >= source->audioFrames()) {
        return fail(texts::kNoFrames);
    }

    const int spf = source->samplesPerFrame();
    const int channels = source->format().channels();
    const int64_t samples = (last - first + 1) * spf;
    const std::string recordPath = cutsplice::cutRecordPath(sourcePath, startFrame, endFrame);
    const std::string wavPath =
        analysis::dropLastChars(recordPath, 3) + std::string(extensionOf(options.format));
    if (options.noClobber) {
        for (const std::string& p : {wavPath, recordPath}) {
            if (fs.exists(p)) {
                result.existingOutput = p;
                return result;
            }
        }
    }
    // The range ends at the end frame's own last byte; the record keeps the
    // CRC-32 of the source's bytes in it for the write-back's check.
    cutsplice::CutRecord record{
        sourcePath,
        analysis::lastChars(sourcePath, 3),
        analysis.frameIndex[size_t(startFrame - 1)],
        analysis.frameIndex[size_t(endFrame - 1)],
        cutsplice::endFrameLength(analysis.frameIndex, endFrame, analysis.lastFrameLen),
        {}};
    uint32_t crc = 0;
    if (!cutsplice::crc32OfRange(*reader, record.startPos,
                                 int64_t{record.endPos} + record.lastFrameLen - record.startPos,
                                 crc, &error)) {
        return fail(error.empty() ? std::string(texts::kReadFailed) : error);
    }
    record.rangeCrc = crc;
    // Both go to their temporary files first; the audio file is committed,
    // then its record, so a record never stands beside audio it does not
    // describe.
    auto out = fs.createWriter(wavPath, err);
    if (!out) return fail(err.message);
    out->limitPermissions(reader->permissions());
    if (options.noClobber) out->refuseReplace();
    auto audio = AudioWriter::open(*out, options.format, source->format().sampleRate, channels,
                                   samples, &error);
    bool ok = audio != nullptr;
    ok = ok && decodeFrames(
                   *source, first, last,
                   [&](const int16_t* s, size_t frames) { return audio->write(s, frames); },
                   &error);
    if (ok && !audio->finish()) {
        ok = false;
        error = audio->error();
    }
    if (!ok) {
        if (audio && error.empty()) error = audio->error();
        audio.reset();
        out->abort();
        return fail(error.empty() ? cutsplice::writeFailureReason(*out) : error);
    }
    audio.reset();
    auto recordWriter =
        cutsplice::prepareCutRecord(recordPath, record, fs, &error, reader->permissions());
    if (!recordWriter) {
        out->abort();
        return fail(error);
    }
    if (options.noClobber) recordWriter->refuseReplace();
    if (!out->commit()) {
        if (!out->replaceRefused()) return fail(cutsplice::writeFailureReason(*out));
        result.existingOutput = wavPath;
        return result;
    }
    if (!recordWriter->commit()) {
        // The audio file is no use without its record: it goes again. A
        // record that appeared meanwhile (-n) is left alone and nothing is
        // written; any other failure is reported.
        const bool refused = recordWriter->replaceRefused();
        recordWriter->abort();
        if (refused) {
            fs.removeFile(wavPath);
            result.existingOutput = recordPath;
            return result;
        }
        log.mesOut(std::string(cutsplice::texts::kRecordWriteFailed) +
                   cutsplice::writeFailureReason(*recordWriter) +
                   std::string(cutsplice::texts::kClose));
        log.mesOut(std::string(fs.removeFile(wavPath) ? texts::kAudioRemoved
                                                      : texts::kAudioNotRemoved) +
                   wavPath + std::string(texts::kClose));
        return result;
    }
    result.written = true;
    result.wavPath = wavPath;
    result.recordPath = recordPath;
    result.samples = samples;
    result.sampleRate = source->format().sampleRate;
    result.channels = channels;
    result.firstSample = first * spf;
    log.mesOut(wavPath + std::string(texts::kExported));
    return result;
}

}  // namespace splicora::gapless
