// The seam healer's two edits, deletion and join: the inputs read, the
// plan made, each seam's run re-encoded, the output written.
#include "heal.h"

#include <filesystem>

#include "heal_engine.h"
#include "texts.h"

namespace splicora::gapless {

namespace {

class NoLog : public cutsplice::LogSink {
  public:
    void mesOut(const std::string&) override {}
};

bool sameKind(const FrameHeader& a, const FrameHeader& b) {
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate &&
           a.mono == b.mono;
}

std::optional<HealError> openInputs(const std::vector<std::string>& paths,
                                    analysis::FileSystem& fs, std::vector<HealInput>& inputs) {
    for (size_t i = 0; i < paths.size(); ++i) {
        HealInput in;
        in.path = paths[i];
        analysis::OpenError err;
        in.reader = fs.openReader(in.path, err);
        if (!in.reader) return HealError{HealError::Kind::Open, err.message, i};
        stream::StreamResult read = stream::readStream(*in.reader);
        if (!read.stream) {
            const bool free = read.error.code == stream::StreamErrorCode::FreeFormat;
            return HealError{free ? HealError::Kind::Layer : HealError::Kind::Stream,
                             read.error.message, i, read.error.code};
        }
        in.model = std::move(read.stream);
        if (in.model->layer() == 1) return HealError{HealError::Kind::Layer, {}, i};
        std::string why;
        auto opened = SourceStream::open(*in.reader, *in.model, {}, &why);
        if (!opened) return HealError{HealError::Kind::Stream, why, i};
        in.frames.emplace(std::move(*opened));
        if (!inputs.empty() && !sameKind(in.frames->format(), inputs[0].frames->format()))
            return HealError{HealError::Kind::Mismatch, {}, i};
        inputs.push_back(std::move(in));
    }
    return std::nullopt;
}

// The encoder's bitrate for a run: the largest whose frames are no larger
// than the run's slots on average (smallest: the smallest slot's).
int runBitrate(FrameSource& frames, int64_t from, int64_t to, bool smallest) {
    int64_t bytes = 0, count = 0;
    int least = 0;
    FrameHeader h;
    for (int64_t k = std::max<int64_t>(0, from); k <= std::min(to, frames.audioFrames() - 1); ++k) {
        if (!frames.readHeader(k, h)) continue;
        bytes += h.size();
        ++count;
        if (least == 0 || h.size() < frames.format().sizeWith(least, false)) least = h.bitrateIndex;
    }
    if (count == 0) return 0;
    const FrameHeader& f = frames.format();
    int best = 1;
    for (int i = 1; i <= 14; ++i)
        if (f.sizeWith(i, false) <= bytes / count) best = i;
    if (smallest && least > 0) best = std::min(best, least);
    analysis::HeaderBytes b = f.bytes;
    setBitrateAndPadding(b.data(), best, false);
    const auto parsed = parseHeader(b.data());
    return parsed ? parsed->bitrateKbps : 0;
}

HealOutcome heal(std::vector<HealInput>& inputs, const EditPlan& plan, const std::string& outPath,
                 const HealOptions& options, analysis::FileSystem& fs) {
    if (options.noClobber && fs.exists(outPath)) return HealError{HealError::Kind::Exists, outPath};
    for (size_t i = 0; i < inputs.size(); ++i)
        if (outPath == inputs[i].path || fs.sameFile(outPath, inputs[i].path))
            return HealError{HealError::Kind::OutputIsInput, outPath, i};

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
    NoLog noLog;
    std::vector<HealedRun> runs;
    for (const HealRun& run : healRuns(plan, spf, rules)) {
        if (options.cancel && options.cancel->load()) return HealError{HealError::Kind::Stopped, {}};
        std::string error;
        std::unique_ptr<Splicer> splicer;
        // Layer III: the slots' average bitrate, else their smallest.
        for (int attempt = 0; attempt < (rules.layer3 ? 2 : 1) && !splicer; ++attempt) {
            auto spill = ScratchFile::create(folder, &error);
            if (!spill) return HealError{HealError::Kind::Write, error};
            auto s = std::make_unique<Splicer>(frames, noLog, std::move(spill));
            if (rules.layer3) {
                s->setEncoderBitrate(runBitrate(frames, run.first - seam.move,
                                                run.last + seam.move, attempt == 1));
            }
            const EncodeSpan span = encodeSpan(run.first, run.last, plan.frames, seam, spf);
            if (!s->encode(target, span.lead, span.end, &error))
                return HealError{HealError::Kind::Encode, error};
            const bool chosen = rules.layer3 ? s->chooseAndRepack(run.first, run.last, seam, &error)
                                             : s->chooseLayer2(run.first, run.last, &error);
            if (chosen) splicer = std::move(s);
        }
        if (!splicer) return HealError{HealError::Kind::Encode, error};
        runs.push_back({run, std::move(splicer)});
        if (options.progress) options.progress(0);
    }

    analysis::OpenError err;
    auto out = fs.createWriter(outPath, err);
    if (!out) return HealError{HealError::Kind::Write, err.message};
    out->limitPermissions(inputs[0].reader->permissions());
    if (options.noClobber) out->refuseReplace();
    HealReport report;
    if (auto failed = writeHealed(*out, inputs, plan, frames, runs, options, report)) {
        out->abort();
        return *failed;
    }
    if (!out->commit()) {
        out->abort();
        if (out->replaceRefused()) return HealError{HealError::Kind::Exists, outPath};
        return HealError{HealError::Kind::Write, out->error()};
    }
    report.path = outPath;
    report.removed = plan.removed;
    return report;
}

int64_t fadeSamples(const HealOptions& options, const HealInput& in) {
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
    return {HealError::Kind::TooShort, {}};
}

}  // namespace

HealOutcome deleteSpans(const std::string& source, const std::vector<FrameSpan>& spans,
                        const std::string& outPath, const HealOptions& options,
                        analysis::FileSystem& fs) {
    std::vector<HealInput> inputs;
    if (auto failed = openInputs({source}, fs, inputs)) return *failed;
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
    auto planned = planJoin(grids, fadeSamples(options, inputs[0]));
    if (const auto* fault = std::get_if<PlanFault>(&planned)) return planError(*fault);
    return heal(inputs, std::get<EditPlan>(planned), outPath, options, fs);
}

std::string deletedPath(const std::string& source) {
    const std::filesystem::path p(source);
    return (p.parent_path() / (p.stem().string() + "-del" + p.extension().string())).string();
}

}  // namespace splicora::gapless
