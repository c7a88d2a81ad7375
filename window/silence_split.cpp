#include "silence_split.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "level_texts.h"
#include "overview.h"
#include "piece_plan.h"
#include "piece_writer.h"
#include "silence.h"
#include "source_frames.h"
#include "texts.h"

namespace splicora::window {

namespace {

// A refusal line: the window's words, then the reason in brackets.
bool refuse(cutsplice::LogSink& log, const std::string& reason) {
    log.mesOut((texts::kSplitFailed + QString::fromStdString(reason) + u')').toStdString());
    return false;
}

}  // namespace

bool splitAtSilences(const std::string& path, cutsplice::LogSink& log, analysis::FileSystem& fs) {
    analysis::OpenError openErr;
    const auto reader = fs.openReader(path, openErr);
    if (!reader) return refuse(log, openErr.message);
    split::ReadResult read = split::readSourceFrames(*reader);
    if (!read.frames) return refuse(log, read.error);
    const split::SourceFrames& s = *read.frames;
    const int rate = s.sampleRate();
    const split::Grid grid = split::gridOf(s);

    // One peak level per audio frame (the overview counts the encoder's
    // header frame as a frame).
    overview::Overview o = overview::makeOverview(path);
    if (!o.decoded) return refuse(log, "no frame could be decoded");
    if (s.stream.hasHeaderFrame() && !o.peaks.empty()) o.peaks.erase(o.peaks.begin());
    o.peaks.resize(size_t(s.frames()), 0);
    const auto quiet = [](uint8_t level) { return overview::peakDb(level) < kSilenceThresholdDb; };
    const auto minFrames = int64_t(std::floor(kMinSilenceSeconds * rate / s.samplesPerFrame()));
    const std::vector<split::Silence> silences = split::findSilences(o.peaks, quiet, minFrames);
    if (silences.empty()) {
        log.mesOut(texts::kNoSilence.toStdString());
        return false;
    }
    std::vector<int64_t> cuts;
    for (const split::Silence& q : silences)
        cuts.push_back(std::clamp<int64_t>(
            (q.firstFrame + q.endFrame) * s.samplesPerFrame() / 2 - grid.gaplessStart, 1,
            std::max<int64_t>(grid.length() - 1, 1)));

    bool readOk = true;
    const auto planned = split::planPieces(grid, cuts, split::reservoirFacts(*reader, s, readOk));
    if (!readOk) return refuse(log, reader->error());
    if (const auto* e = std::get_if<split::PlanError>(&planned))
        return refuse(log, split::planErrorText(*e, cuts, rate, grid.length()));
    const auto& plans = std::get<std::vector<split::PiecePlan>>(planned);

    // NAME-01.EXT ...: zero-padded to the width of the count, at least 2.
    const std::filesystem::path source(path);
    const std::string stem = source.stem().string(), ext = source.extension().string();
    const size_t width = std::max<size_t>(2, std::to_string(plans.size()).size());
    std::vector<split::PieceJob> jobs;
    for (size_t i = 0; i < plans.size(); ++i) {
        std::string n = std::to_string(i + 1);
        n.insert(0, width - n.size(), '0');
        split::PieceJob job;
        job.path = (source.parent_path() / (stem + "-" + n + ext)).string();
        job.plan = plans[i];
        job.text.track = int(i + 1);
        job.text.tracks = int(plans.size());
        jobs.push_back(std::move(job));
    }
    const split::WriteResult written = split::writePieces(fs, *reader, s, jobs);
    if (!written.ok) return refuse(log, written.error);
    for (const split::PieceJob& j : jobs) log.mesOut(j.path + std::string(level::texts::kWritten));
    return true;
}

}  // namespace splicora::window
