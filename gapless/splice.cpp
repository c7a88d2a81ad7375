// The import half of the round trip: the edited WAV re-encoded on the
// source's frame grid and written between the source's head and tail. A WAV
// of another length goes to the seam healer, which grows or shrinks the
// range; one of the exported length is written here.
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
#include <filesystem>

#include "../cutsplice/texts.h"
#include "cut_record.h"
#include "heal.h"
#include "range_check.h"
#include "record_source.h"
#include "splicer.h"
#include "texts.h"
#include "utf8.h"
#include "value_lines.h"

namespace splicora::gapless {

namespace {

// The analysis frame number whose first byte is at pos, or 0.
int64_t frameAt(const std::vector<int32_t>& index, int64_t pos) {
    const auto it = std::lower_bound(index.begin(), index.end(), pos);
    return it != index.end() && *it == pos ? int64_t(it - index.begin()) + 1 : 0;
}

std::string bracket(std::string_view line, const std::string& reason) {
    return std::string(line) + reason + std::string(texts::kClose);
}

// The log line of a write-back the seam healer refused; none when the
// refusal was logged already or is the output found in place.
std::string healRefusal(const HealError& e) {
    using Kind = HealError::Kind;
    switch (e.kind) {
        case Kind::Record:
        case Kind::Exists:
            return {};
        case Kind::OutputIsInput:
            return bracket(cutsplice::texts::kReplaceOutputIsInput, e.message);
        case Kind::Read:
            return e.input == 1 ? bracket(texts::kWavRead, e.message)
                                : bracket(cutsplice::texts::kReplaceWriteFailed, e.message);
        case Kind::Write:
            return bracket(cutsplice::texts::kReplaceWriteFailed, e.message);
        case Kind::Layer:
            return bracket(texts::kReencodeFailed, std::string(texts::kUnsupportedFrames));
        default:
            break;
    }
    return bracket(texts::kReencodeFailed,
                   e.message.empty() ? std::string(texts::kEncodeFailed) : e.message);
}

// What the seam healer wrote, as the write-back reports it: the re-encoded
// frames numbered as the analysis numbers the output's (a Layer III output
// begins with its header frame), the seams numbered 1 for the head's (when
// there is a head) and 2 for the tail's.
void takeHealed(const SpliceReport& r, int layer, bool head, SpliceResult& result) {
    const int64_t numbered = layer == 3 ? 2 : 1;
    result.firstReplaced = r.heal.firstHealed + numbered;
    result.lastReplaced = r.heal.lastHealed + numbered;
    result.fallback = r.heal.fallback;
    result.samplesAdded = r.samplesAdded;
    for (size_t i = 0; i < r.heal.seams.size(); ++i) {
        const SeamReport& seam = r.heal.seams[i];
        result.seams.push_back({int(i) + (head ? 1 : 2), seam.position, seam.seconds});
    }
}

// Keeps the analysis's last log line (without the line break some end in):
// why it stopped, when it did.
class LastLineHost : public analysis::SilentHost {
  public:
    void mesOut(const std::string& line) override {
        last = line.substr(0, line.find_last_not_of("\r\n") + 1);
    }
    std::string last;
};

}  // namespace

SpliceResult spliceFromWav(const std::string& recordPath, const std::string& wavPath,
                           cutsplice::LogSink& log, analysis::FileSystem& fs,
                           const cutsplice::ReplaceOptions& options) {
    SpliceResult result;
    const auto refuse = [&](std::string line) {
        if (!line.empty()) log.mesOut(line);
        return result;
    };
    cutsplice::CutRecord rec;
    std::string error;
    if (!cutsplice::readCutRecord(recordPath, rec, fs, &error)) {
        return refuse(bracket(cutsplice::texts::kRecordReadFailed, error));
    }
    if (!cutsplice::locateRecordSource(recordPath, rec, log, fs)) return result;
    // The source is opened first, so that a missing one or a folder is named
    // as such rather than as a file the analysis could not read.
    analysis::OpenError err;
    auto reader = fs.openReader(rec.sourcePath, err);
    if (!reader) return refuse(bracket(cutsplice::texts::kReplaceSourceOpen, err.message));
    // The range's CRC-32 is read beside the analysis and taken after it.
    cutsplice::RangeCheck rangeCheck(*reader, rec);
    LastLineHost host;
    const analysis::AnalysisResult a = analysis::analyse(rec.sourcePath, host, fs);
    if (!a.complete) {
        return refuse(host.last.empty() ? std::string(texts::kSourceAnalysis)
                                        : bracket(std::string(texts::kSourceAnalysis) + "(",
                                                  host.last));
    }
    const int64_t startFrame = frameAt(a.frameIndex, rec.startPos);
    const int64_t endFrame = frameAt(a.frameIndex, rec.endPos);
    if (startFrame == 0 || endFrame < startFrame) return refuse(std::string(texts::kRecordFrames));
    // The reader was opened before the analysis: a file put in its place
    // meanwhile, or shortened, is not the one analysed.
    if (reader->size() != a.fileSize) {
        return refuse(bracket(texts::kReencodeFailed, std::string(texts::kSourceChanged)));
    }
    if (!rangeCheck.passed(log)) return result;

    auto source = SourceStream::open(*reader, a.frameIndex, &error);
    if (!source) return refuse(bracket(texts::kReencodeFailed, error));
    const int64_t first = std::max<int64_t>(0, source->audioIndex(startFrame));
    const int64_t last = source->audioIndex(endFrame);
    if (last < first) return refuse(std::string(texts::kRecordFrames));
    const FrameHeader& format = source->format();
    const int64_t spf = source->samplesPerFrame();

    auto wav = fs.openReader(wavPath, err);
    if (!wav) return refuse(bracket(texts::kWavOpen, err.message));
    auto audio = AudioReader::open(*wav, &error);
    if (!audio) return refuse(bracket(texts::kWavOpen, error));
    if (!audio->pcmOrFloat()) return refuse(std::string(texts::kWavFormat));
    if (audio->sampleRate() != format.sampleRate || audio->channels() != format.channels()) {
        return refuse(std::string(texts::kWavRate));
    }
    if (audio->sampleFrames() == 0) return refuse(std::string(texts::kWavEmpty));
    const std::string outPath = cutsplice::replaceOutputPath(rec);
    if (options.noClobber && fs.exists(outPath)) {
        result.existingOutput = outPath;
        return result;
    }
    // A record renamed by hand can make the output name one of the inputs
    // (the source, the record, the audio file, the edited cut beside the
    // record); the inputs are never written.
    const std::string cutPath = analysis::dropLastChars(recordPath, 3) + rec.extension;
    for (const std::string& input : {rec.sourcePath, recordPath, wavPath, cutPath}) {
        if (outPath == input || fs.sameFile(outPath, input)) {
            return refuse(bracket(cutsplice::texts::kReplaceOutputIsInput, outPath));
        }
    }

    const int64_t n = source->audioFrames();
    // What is logged once the output is written.
    const auto written = [&] {
        result.written = true;
        result.outputPath = outPath;
        log.mesOut(std::string(texts::kReencodedFrames) + std::to_string(result.firstReplaced) +
                   " - " + std::to_string(result.lastReplaced));
        if (result.samplesAdded != 0)
            log.mesOut(std::string(texts::kLengthChanged) +
                       (result.samplesAdded > 0 ? "+" : "") + std::to_string(result.samplesAdded) +
                       std::string(texts::kSamples));
        if (result.fallback == Fallback::HeadBytes) log.mesOut(std::string(texts::kFallbackHeadBytes));
        if (result.fallback == Fallback::Bitrate) log.mesOut(std::string(texts::kFallbackBitrate));
        return result;
    };
    const int64_t samples = (last - first + 1) * spf;
    if (audio->sampleFrames() != samples) {
        HealOptions healing;
        healing.noClobber = options.noClobber;
        const SpliceOutcome outcome =
            spliceAudio(rec, recordPath, std::move(reader), wavPath, *audio, log, healing, fs);
        if (const auto* e = std::get_if<HealError>(&outcome)) {
            if (e->kind == HealError::Kind::Exists) result.existingOutput = outPath;
            return refuse(healRefusal(*e));
        }
        takeHealed(std::get<SpliceReport>(outcome), format.layer, first > 0, result);
        return written();
    }

    const SeamRules rules = seamRules(format);
    const int64_t k0 = std::max<int64_t>(0, first - rules.guard);
    const int64_t k1 = std::min(n - 1, last + rules.guard);
    const EncodeSpan span = encodeSpan(k0, k1, n, rules, spf);
    // The encoder frames wait beside the output, in a file without a name.
    auto spill = ScratchFile::create(std::filesystem::path(outPath).parent_path().string(), &error);
    if (!spill) return refuse(bracket(texts::kReencodeFailed, error));
    Splicer splicer(*source, log, std::move(spill));
    if (!splicer.encode(*audio, samples, span.lead, first * spf, span.end, &error)) {
        return refuse(
            bracket(splicer.m_audioReadFailed ? texts::kWavRead : texts::kReencodeFailed, error));
    }
    audio.reset();
    wav.reset();
    const bool chosen = format.layer == 3 ? splicer.chooseAndRepack(k0, k1, rules, &error)
                                          : splicer.chooseLayer2(k0, k1, &error);
    if (!chosen) return refuse(bracket(texts::kReencodeFailed, error));

    auto out = fs.createWriter(outPath, err);
    if (!out) return refuse(bracket(cutsplice::texts::kReplaceWriteFailed, err.message));
    out->limitPermissions(reader->permissions());
    if (options.noClobber) out->refuseReplace();
    if (!splicer.write(*out, &error) || !out->commit()) {
        if (error.empty()) error = cutsplice::writeFailureReason(*out);
        out->abort();
        if (out->replaceRefused()) {
            result.existingOutput = outPath;
            return result;
        }
        return refuse(bracket(cutsplice::texts::kReplaceWriteFailed, error));
    }
    if (splicer.m_tail < n) log.mesOut(std::string(cutsplice::texts::kStep3End));
    result.firstReplaced = source->analysisNumber(splicer.m_first);
    result.lastReplaced = source->analysisNumber(splicer.m_tail - 1);
    result.fallback = splicer.m_fallback;
    // The seams are read back from the output as written; a file that cannot
    // be read back right after writing leaves them unreported.
    if (auto output = fs.openReader(outPath, err)) splicer.reportSeams(*output, result.seams);
    return written();
}

}  // namespace splicora::gapless
