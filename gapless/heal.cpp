// The seam healer's edits (a deletion, a join, an edit written back in
// place of its range): the inputs read, the plan made, each seam's run
// re-encoded, the output written.
#include "heal.h"

#include <filesystem>

#include "../cutsplice/texts.h"
#include "cut_record.h"
#include "heal_engine.h"
#include "record_source.h"
#include "texts.h"
#include "utf8.h"

namespace splicora::gapless {

namespace {

// Frames can follow one another only with the same version, layer, sample rate and channel count;
// bitrate and channel mode may differ.
bool sameKind(const FrameHeader& a, const FrameHeader& b) {
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate &&
           a.mono == b.mono;
}

// Reads the stream model and the frames of input i, its reader open.
std::optional<HealError> readInput(HealInput& in, size_t i) {
    stream::StreamResult read = stream::readStream(*in.reader);
    if (!read.stream) {
        // A free-format stream is refused as an unusable layer, like Layer I, rather than as a
        // broken stream.
        const bool free = read.error.code == stream::StreamErrorCode::FreeFormat;
        return HealError{free ? HealError::Kind::Layer : HealError::Kind::Stream,
                         read.error.message, i, read.error.code};
    }
    in.model = std::move(read.stream);
    if (in.model->layer() == 1) return HealError{HealError::Kind::Layer, {}, i};
    std::string why;
    // The frames are read through the same reader the model was built from.
    auto opened = SourceStream::open(*in.reader, *in.model, {}, &why);
    if (!opened) return HealError{HealError::Kind::Stream, why, i};
    in.frames.emplace(std::move(*opened));
    return std::nullopt;
}

// Inputs from decodedFrom on are only decoded: they need the first one's
// rate and channels, not its layer.
std::optional<HealError> openInputs(const std::vector<std::string>& paths,
                                    analysis::FileSystem& fs, std::vector<HealInput>& inputs,
                                    size_t decodedFrom = SIZE_MAX) {
    // Stops at the first input that fails and names its index; the inputs before it stay in the
    // vector. Each input is compared with the first: fully before decodedFrom, and by rate and
    // channel count only from it on. With the default SIZE_MAX, every input must match fully.
    for (size_t i = 0; i < paths.size(); ++i) {
        HealInput in;
        in.path = paths[i];
        analysis::OpenError err;
        in.reader = fs.openReader(in.path, err);
        if (!in.reader) return HealError{HealError::Kind::Open, err.message, i};
        if (auto failed = readInput(in, i)) return failed;
        const FrameHeader& f = in.frames->format();
        if (!inputs.empty() &&
            (i < decodedFrom ? !sameKind(f, inputs[0].frames->format())
                             : f.sampleRate != inputs[0].frames->format().sampleRate ||
                                   f.mono != inputs[0].frames->format().mono))
            return HealError{HealError::Kind::Mismatch, {}, i};
        inputs.push_back(std::move(in));
    }
    return std::nullopt;
}

// An edited cut whose first frame borrows bytes from before its start was
// copied out of the source's frames (by a cut, perhaps with its gains
// changed since): it is decoded as written back in place, after the
// source's frames before the range, so that its first frames play whole.
void decodeInPlace(HealInput& edit, HealInput& source, int64_t first) {
    const FrameHeader& f = edit.frames->format();
    FrameHeader h;
    SideInfo side;
    // Only a Layer III edit of the source's kind needs the bytes before it, and only when it
    // starts past the source's first frame and its first frame has a nonzero main_data_begin.
    if (f.layer != 3 || first == 0 || !sameKind(f, source.frames->format()) ||
        !edit.frames->readSideInfo(0, h, side) || side.mainDataBegin == 0)
        return;
    // Up to kWarmUpFrames source frames just before the range are decoded ahead of the edit, so
    // the reservoir bytes it borrows exist. decodedShift is the samples they add: for example, 2
    // frames of 1152 give 2304.
    const int64_t count = std::min(first, kWarmUpFrames);
    edit.decoded =
        std::make_unique<ContinuedFrames>(*source.frames, first - count, count, *edit.frames);
    edit.decodedShift = count * f.samplesPerFrame();
}

HealOutcome heal(std::vector<HealInput>& inputs, const EditPlan& plan, const std::string& outPath,
                 const HealOptions& options, analysis::FileSystem& fs) {
    // Checked now to refuse before any encoding; refuseReplace below also catches a file that
    // appears later.
    if (options.noClobber && fs.exists(outPath)) return HealError{HealError::Kind::Exists, outPath};
    // sameFile catches another spelling of an input's path.
    for (size_t i = 0; i < inputs.size(); ++i)
        if (outPath == inputs[i].path || fs.sameFile(outPath, inputs[i].path))
            return HealError{HealError::Kind::OutputIsInput, outPath, i};

    // The first input's format sets the frame length and the seam rules for every run.
    const FrameHeader& format = inputs[0].frames->format();
    const int spf = format.samplesPerFrame();
    const SeamRules seam = seamRules(format);
    HealRules rules;
    rules.layer3 = format.layer == 3;
    rules.guard = seam.guard;
    rules.move = seam.move;
    rules.leadIn = kLeadIn;
    rules.leadOut = kLeadOut;

    PlannedFrames frames(inputs, plan);
    const TargetAudio target = plannedAudio(inputs, plan);
    const std::string folder = std::filesystem::path(outPath).parent_path().string();
    bool variable = false, writeBack = false;
    // variable is set when any part comes from a VBR input; writeBack is set when any part is
    // itself re-encoded.
    for (const Part& p : plan.parts) {
        variable = variable || inputs[size_t(p.input)].model->vbr();
        writeBack = writeBack || p.reencoded;
    }
    // The output of a variable-bitrate input varies anyway: its new frames
    // may be larger than the slots they take; a write-back keeps the
    // source's size.
    const bool growSlots = variable && !writeBack;
    std::vector<HealedRun> runs;
    // Every run is encoded before the output is created, so a failed or cancelled encode leaves no
    // file. cancel is checked before each run, and progress gets 0 after each one.
    for (const HealRun& run : healRuns(plan, spf, rules)) {
        if (options.cancel && options.cancel->load()) return HealError{HealError::Kind::Stopped, {}};
        std::unique_ptr<Splicer> splicer;
        if (auto failed = encodeRun(frames, target, plan, run, {rules.layer3, variable, growSlots},
                                    folder, splicer))
            return *failed;
        runs.push_back({run, std::move(splicer)});
        if (options.progress) options.progress(0);
    }

    analysis::OpenError err;
    auto out = fs.createWriter(outPath, err);
    if (!out) return HealError{HealError::Kind::Write, err.message};
    out->limitPermissions(inputs[0].reader->permissions());
    if (options.noClobber) out->refuseReplace();
    HealReport report;
    // The output goes to a temporary file, which abort discards on any failure.
    if (auto failed = writeHealed(*out, inputs, plan, frames, runs, options, report)) {
        out->abort();
        return *failed;
    }
    if (!out->commit()) {
        out->abort();
        // A replace refused under noClobber means the file appeared meanwhile, so it is reported
        // as existing.
        if (out->replaceRefused()) return HealError{HealError::Kind::Exists, outPath};
        return HealError{HealError::Kind::Write, out->error()};
    }
    report.path = outPath;
    report.removed = plan.removed;
    if (!runs.empty()) {
        report.firstHealed = runs.front().splicer->m_first;
        report.lastHealed = runs.back().splicer->m_tail - 1;
    }
    // Starting from a report with no fallback, Bitrate wins once any run used it. Otherwise the
    // first non-None fallback stays, so later runs with none cannot clear it.
    for (const HealedRun& r : runs)
        if (r.splicer->m_fallback == Fallback::Bitrate || report.fallback == Fallback::None)
            report.fallback = r.splicer->m_fallback;
    return report;
}

int64_t fadeSamples(const HealOptions& options, const HealInput& in) {
    // Converts milliseconds to sample frames at the input's rate, widened to 64 bits first: 20 ms
    // at 44100 Hz gives 882.
    return int64_t(options.crossfadeMs) * in.frames->format().sampleRate / 1000;
}

HealError planError(PlanFault fault) {
    switch (fault) {
        case PlanFault::Outside:
            return {HealError::Kind::Range, {}};
        case PlanFault::Everything:
            return {HealError::Kind::Everything, {}};
        case PlanFault::TooShort:
            break;
    }
    // TooShort, and any value the switch does not list, ends here.
    return {HealError::Kind::TooShort, {}};
}

// A refusal of the record, logged as the write-back words it.
HealError recordRefused(cutsplice::LogSink& log, std::string line) {
    // An empty line still refuses but logs nothing.
    if (!line.empty()) log.mesOut(line);
    return HealError{HealError::Kind::Record, line};
}

// The recorded frames of inputs[0] replaced by the played audio of
// inputs[1], on the grid edit; the output beside the record's source.
SpliceOutcome replaceRecorded(const cutsplice::CutRecord& rec, const std::string& recordPath,
                              std::vector<HealInput>& inputs, const InputGrid& edit,
                              cutsplice::LogSink& log, const HealOptions& options,
                              analysis::FileSystem& fs) {
    const SourceStream& source = *inputs[0].frames;
    int64_t first = -1, last = -1;
    // Finds the frames whose byte positions are the record's start and end. A position met twice
    // keeps its later frame, and a missing one leaves -1, which is refused below.
    for (int64_t k = 0; k < source.audioFrames(); ++k) {
        if (source.position(k) == rec.startPos) first = k;
        if (source.position(k) == rec.endPos) last = k;
    }
    if (first < 0 || last < first) return recordRefused(log, std::string(texts::kRecordFrames));
    const std::string outPath = cutsplice::replaceOutputPath(rec);
    // The output is named from the record, so it must not be the record file itself.
    if (outPath == recordPath || fs.sameFile(outPath, recordPath))
        return HealError{HealError::Kind::OutputIsInput, outPath};
    // Only an MPEG edit has frames; the PCM file given to spliceAudio has none to decode in place.
    if (inputs[1].frames) decodeInPlace(inputs[1], inputs[0], first);
    auto planned =
        planReplace(inputs[0].grid(), first, last, edit, fadeSamples(options, inputs[0]));
    if (const auto* fault = std::get_if<PlanFault>(&planned)) return planError(*fault);
    const EditPlan& plan = std::get<EditPlan>(planned);
    HealOutcome healed = heal(inputs, plan, outPath, options, fs);
    if (auto* e = std::get_if<HealError>(&healed)) return *e;
    // samplesAdded counts whole frames: a plan one frame longer than the source, at 1152 samples
    // per frame, adds 1152.
    return SpliceReport{std::get<HealReport>(std::move(healed)),
                        (plan.frames - source.audioFrames()) * source.samplesPerFrame()};
}

// An audio file's samples as an edit's audio: its first sample is sample 0,
// silence lies before and after it. Read in order, and sought where a
// request starts elsewhere (each attempt at a run reads the edit again).
class FileAudio {
  public:
    explicit FileAudio(AudioReader& audio) : m_audio(audio) {}
    // Gives sample frames from..to-1 of the file, with silence for the parts before 0 and at or
    // past its end.
    bool read(int64_t from, int64_t to, const PcmSink& sink, std::string* error) {
        const size_t channels = size_t(m_audio.channels());
        const int64_t n = m_audio.sampleFrames();
        const auto silence = [&](int64_t count) {
            // Zeroed each time, since reads leave audio in the buffer.
            m_buf.assign(kChunk * channels, 0);
            for (; count > 0; count -= kChunk)
                if (!sink(m_buf.data(), size_t(std::min(count, kChunk)))) return false;
            return true;
        };
        // Leading silence ends at 0 or at to: from -500 to 300 gives 500 silent frames, and from
        // -500 to -100 gives 400.
        if (from < 0 && !silence(std::min<int64_t>(to, 0) - from)) return false;
        const int64_t a = std::max<int64_t>(from, 0), b = std::min(to, n);
        if (a < b) {
            // A read that continues where the last one ended goes on without a seek. failed marks
            // only a file error, not a sink that stops.
            if (a != m_next && !m_audio.seek(a, error)) return failed = true, false;
            m_next = a;
            m_buf.resize(kChunk * channels);
            while (m_next < b) {
                const int64_t count = std::min(kChunk, b - m_next);
                if (!m_audio.read(m_buf.data(), size_t(count), error)) return failed = true, false;
                m_next += count;
                if (!sink(m_buf.data(), size_t(count))) return false;
            }
        }
        // Trailing silence: with n at 1000, from 900 to 1200 gives 200 frames. When to is at most
        // n, the count is not positive and nothing is sent.
        return silence(to - std::max(from, n));
    }
    bool failed = false;  // the file could not be read

  private:
    // The buffer holds kChunk frames times the channel count.
    static constexpr int64_t kChunk = 16384;  // sample frames read at once
    AudioReader& m_audio;
    int64_t m_next = 0;  // the sample frame the next read gives
    std::vector<int16_t> m_buf;
};

}  // namespace

HealOutcome deleteSpans(const std::string& source, const std::vector<FrameSpan>& spans,
                        const std::string& outPath, const HealOptions& options,
                        analysis::FileSystem& fs) {
    std::vector<HealInput> inputs;
    if (auto failed = openInputs({source}, fs, inputs)) return *failed;
    // With one input, the spans are planned on its own grid and the rest is healed into outPath.
    auto planned = planDelete(inputs[0].grid(), spans, fadeSamples(options, inputs[0]));
    if (const auto* fault = std::get_if<PlanFault>(&planned)) return planError(*fault);
    return heal(inputs, std::get<EditPlan>(planned), outPath, options, fs);
}

HealOutcome joinFiles(const std::vector<std::string>& paths, const std::string& outPath,
                      const HealOptions& options, analysis::FileSystem& fs) {
    std::vector<HealInput> inputs;
    if (auto failed = openInputs(paths, fs, inputs)) return *failed;
    std::vector<InputGrid> grids;
    for (const HealInput& in : inputs) grids.push_back(in.grid());
    // Every input must be of the first one's kind, and the fade length uses the first one's rate.
    auto planned = planJoin(grids, fadeSamples(options, inputs[0]));
    if (const auto* fault = std::get_if<PlanFault>(&planned)) return planError(*fault);
    return heal(inputs, std::get<EditPlan>(planned), outPath, options, fs);
}

SpliceOutcome spliceReencoded(const std::string& recordPath, cutsplice::LogSink& log,
                              const HealOptions& options, analysis::FileSystem& fs) {
    cutsplice::CutRecord rec;
    std::string error;
    if (!cutsplice::readCutRecord(recordPath, rec, fs, &error))
        return recordRefused(log, std::string(cutsplice::texts::kRecordReadFailed) + error +
                                      std::string(texts::kClose));
    if (!cutsplice::locateRecordSource(recordPath, rec, log, fs)) return recordRefused(log, {});
    // The cut lies beside the record, under its name with the record's extension in place of its
    // last 3 characters.
    const std::string cutPath = analysis::dropLastChars(recordPath, 3) + rec.extension;
    std::vector<HealInput> inputs;
    // Only the source must match fully; the cut is only decoded, so from index 1 just its rate and
    // channels must agree.
    if (auto failed = openInputs({rec.sourcePath, cutPath}, fs, inputs, 1)) return *failed;
    // rangeRefusal may refuse the source's range, and its line is then logged.
    if (auto why = cutsplice::rangeRefusal(*inputs[0].reader, rec)) return recordRefused(log, *why);
    return replaceRecorded(rec, recordPath, inputs, inputs[1].grid(), log, options, fs);
}

SpliceOutcome spliceAudio(const cutsplice::CutRecord& rec, const std::string& recordPath,
                          std::unique_ptr<analysis::ByteReader> source,
                          const std::string& audioPath, AudioReader& audio,
                          cutsplice::LogSink& log, const HealOptions& options,
                          analysis::FileSystem& fs) {
    std::vector<HealInput> inputs(2);
    inputs[0].path = rec.sourcePath;
    inputs[0].reader = std::move(source);
    // The source reader comes from the caller and is read here; the edit is the audio file, read
    // through FileAudio, with no frames.
    if (auto failed = readInput(inputs[0], 0)) return *failed;
    FileAudio file(audio);
    inputs[1].path = audioPath;
    inputs[1].audio = [&file](int64_t from, int64_t to, const PcmSink& sink, std::string* error) {
        return file.read(from, to, sink, error);
    };
    InputGrid edit;
    // The edit's grid has the source's frame length and plays for the file's length.
    edit.samplesPerFrame = inputs[0].frames->samplesPerFrame();
    edit.playEnd = audio.sampleFrames();
    SpliceOutcome outcome = replaceRecorded(rec, recordPath, inputs, edit, log, options, fs);
    // A failure that followed an unreadable file is reported as a read error of input 1, keeping
    // the message.
    if (const auto* e = std::get_if<HealError>(&outcome); e && file.failed)
        return HealError{HealError::Kind::Read, e->message, 1};
    return outcome;
}

std::string deletedPath(const std::string& source) {
    const std::filesystem::path p(source);
    // For example, dir/song.mp3 gives dir/song-del.mp3.
    return (p.parent_path() / (p.stem().string() + "-del" + p.extension().string())).string();
}

}  // namespace splicora::gapless
