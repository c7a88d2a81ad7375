// The import half of the round trip: the edited WAV re-encoded on the
// source's frame grid and written between the source's head and tail.
//
// On the untrimmed timeline source frame k decodes to [k * spf, (k + 1) * spf).
// The target audio is that decode with the WAV pasted over the range. The
// encoder gets the target from (k0 - 4) * spf + its own delay on, so that its
// frame j decodes to source frame j + k0 - 4: frames can then be swapped one
// for one. Replaced are the range plus guard frames, each seam moved outward
// while the granules meeting there are not long blocks on both sides (a seam
// on a transient is audible), then the main data repacked into the source's
// frame sizes.
#include <algorithm>

#include "../cutsplice/texts.h"
#include "cut_record.h"
#include "record_source.h"
#include "splicer.h"
#include "texts.h"

namespace splicora::gapless {

namespace {

// The analysis frame number whose first byte is at pos, or 0.
int64_t frameAt(const std::vector<int32_t>& index, int64_t pos) {
    const auto it = std::lower_bound(index.begin(), index.end(), pos);
    return it != index.end() && *it == pos ? int64_t(it - index.begin()) + 1 : 0;
}

}  // namespace

SpliceResult spliceFromWav(const std::string& recordPath, const std::string& wavPath,
                           cutsplice::LogSink& log, analysis::FileSystem& fs,
                           const cutsplice::ReplaceOptions& options) {
    SpliceResult result;
    const auto refuse = [&](std::string line) {
        log.mesOut(line);
        return result;
    };
    const auto bracket = [](std::string_view line, const std::string& reason) {
        return std::string(line) + reason + std::string(texts::kClose);
    };
    cutsplice::CutRecord rec;
    std::string error;
    if (!cutsplice::readCutRecord(recordPath, rec, fs, &error)) {
        return refuse(bracket(cutsplice::texts::kRecordReadFailed, error));
    }
    if (!cutsplice::locateRecordSource(recordPath, rec, log, fs)) return result;
    analysis::SilentHost host;
    const analysis::AnalysisResult a = analysis::analyse(rec.sourcePath, host, fs);
    if (!a.complete) return refuse(std::string(texts::kSourceAnalysis));
    const int64_t startFrame = frameAt(a.frameIndex, rec.startPos);
    const int64_t endFrame = frameAt(a.frameIndex, rec.endPos);
    if (startFrame == 0 || endFrame < startFrame) return refuse(std::string(texts::kRecordFrames));

    analysis::OpenError err;
    auto reader = fs.openReader(rec.sourcePath, err);
    if (!reader) return refuse(bracket(cutsplice::texts::kReplaceSourceOpen, err.message));
    if (!cutsplice::rangeMatchesRecord(*reader, rec, log)) return result;
    auto source = SourceStream::open(*reader, a.frameIndex, &error);
    if (!source) return refuse(bracket(texts::kReencodeFailed, error));
    const int64_t first = std::max<int64_t>(0, source->audioIndex(startFrame));
    const int64_t last = source->audioIndex(endFrame);
    if (last < first) return refuse(std::string(texts::kRecordFrames));
    const FrameHeader& format = source->format();
    const int64_t spf = source->samplesPerFrame();

    auto wav = fs.openReader(wavPath, err);
    if (!wav) return refuse(bracket(texts::kWavOpen, err.message));
    const auto wf = readWavFormat(*wav, &error);
    if (!wf) return refuse(bracket(texts::kWavOpen, error));
    if (!wf->pcm || wf->bitsPerSample != 16) return refuse(std::string(texts::kWavFormat));
    if (wf->sampleRate != format.sampleRate || wf->channels != format.channels()) {
        return refuse(std::string(texts::kWavRate));
    }
    const int64_t samples = (last - first + 1) * spf;
    if (wf->sampleFrames != samples) {
        return refuse(bracket(texts::kWavLength, std::to_string(wf->sampleFrames) +
                                                     std::string(texts::kSamplesExpected) +
                                                     std::to_string(samples) +
                                                     std::string(texts::kSamples)));
    }
    const std::string outPath = cutsplice::replaceOutputPath(rec);
    if (options.noClobber && fs.exists(outPath)) {
        result.existingOutput = outPath;
        return result;
    }
    if (outPath == rec.sourcePath || outPath == wavPath || fs.sameFile(outPath, rec.sourcePath) ||
        fs.sameFile(outPath, wavPath)) {
        return refuse(bracket(cutsplice::texts::kReplaceOutputIsInput, outPath));
    }

    const SeamRules rules = seamRules(format);
    const int64_t n = source->audioFrames();
    const int64_t k0 = std::max<int64_t>(0, first - rules.guard);
    const int64_t k1 = std::min(n - 1, last + rules.guard);
    const int64_t lead = (std::max<int64_t>(0, k0 - rules.move) - kLeadIn) * spf;
    const int64_t end = std::min(n, k1 + 1 + rules.move + kLeadOut) * spf;
    Splicer splicer(*source, log);
    if (!splicer.encode(*wav, *wf, lead, first * spf, end, &error)) {
        return refuse(bracket(texts::kReencodeFailed, error));
    }
    wav.reset();
    const bool chosen = format.layer == 3 ? splicer.chooseAndRepack(k0, k1, rules, &error)
                                          : splicer.chooseLayer2(k0, k1, &error);
    if (!chosen) return refuse(bracket(texts::kReencodeFailed, error));

    auto out = fs.createWriter(outPath, err);
    if (!out) return refuse(bracket(cutsplice::texts::kReplaceWriteFailed, err.message));
    out->limitPermissions(reader->permissions());
    if (!splicer.write(*out, &error) || !out->commit()) {
        out->abort();
        return refuse(
            bracket(cutsplice::texts::kReplaceWriteFailed,
                    error.empty() ? std::string(cutsplice::texts::kReasonWriteFailed) : error));
    }
    if (splicer.m_tail < n) log.mesOut(std::string(cutsplice::texts::kStep3End));
    result.written = true;
    result.outputPath = outPath;
    result.firstReplaced = source->analysisNumber(splicer.m_first);
    result.lastReplaced = source->analysisNumber(splicer.m_tail - 1);
    result.fallback = splicer.m_fallback;
    // The seams are read back from the output as written; a file that cannot
    // be read back right after writing leaves them unreported.
    if (auto written = fs.openReader(outPath, err)) splicer.reportSeams(*written, result.seams);
    log.mesOut(std::string(texts::kReencodedFrames) + std::to_string(result.firstReplaced) + " - " +
               std::to_string(result.lastReplaced));
    if (result.fallback == Fallback::HeadBytes) log.mesOut(std::string(texts::kFallbackHeadBytes));
    if (result.fallback == Fallback::Bitrate) log.mesOut(std::string(texts::kFallbackBitrate));
    return result;
}

}  // namespace splicora::gapless
