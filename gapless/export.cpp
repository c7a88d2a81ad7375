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
#include "wav_file.h"

namespace splicora::gapless {

std::string wavPathForRecord(const std::string& recordPath) {
    return analysis::dropLastChars(recordPath, 3) + "wav";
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
    if (startFrame < 1 || last < first || last >= source->audioFrames()) {
        return fail(texts::kNoFrames);
    }

    const int spf = source->samplesPerFrame();
    const int channels = source->format().channels();
    const int64_t samples = (last - first + 1) * spf;
    // The RIFF sizes are 32-bit.
    if (samples * channels * 2 > int64_t{0xFFFFFFFF} - 36) return fail(texts::kWavTooLong);
    const std::string recordPath = cutsplice::cutRecordPath(sourcePath, startFrame, endFrame);
    const std::string wavPath = wavPathForRecord(recordPath);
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
    // Both go to their temporary files first; the WAV is committed, then its
    // record, so a record never stands beside a WAV it does not describe.
    auto out = fs.createWriter(wavPath, err);
    if (!out) return fail(err.message);
    out->limitPermissions(reader->permissions());
    const std::string header = wavHeader(source->format().sampleRate, channels, samples);
    bool ok = out->write(reinterpret_cast<const uint8_t*>(header.data()), header.size());
    // WAV samples are little-endian 16-bit, as this machine keeps them.
    ok = ok && decodeFrames(
                   *source, first, last,
                   [&](const int16_t* s, size_t frames) {
                       return out->write(reinterpret_cast<const uint8_t*>(s),
                                         frames * size_t(channels) * sizeof(int16_t));
                   },
                   &error);
    if (!ok) {
        out->abort();
        return fail(error.empty() ? out->error() : error);
    }
    auto recordWriter =
        cutsplice::prepareCutRecord(recordPath, record, fs, &error, reader->permissions());
    if (!recordWriter) {
        out->abort();
        return fail(error);
    }
    if (!out->commit()) return fail(out->error());
    result.written = true;
    result.wavPath = wavPath;
    result.samples = samples;
    result.sampleRate = source->format().sampleRate;
    result.channels = channels;
    result.firstSample = first * spf;
    if (recordWriter->commit()) {
        result.recordPath = recordPath;
    } else {
        log.mesOut(std::string(cutsplice::texts::kRecordWriteFailed) + recordWriter->error() +
                   std::string(cutsplice::texts::kClose));
    }
    log.mesOut(wavPath + std::string(texts::kExported));
    return result;
}

}  // namespace splicora::gapless
