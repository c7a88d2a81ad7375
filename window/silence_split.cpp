/*
 * Splits a file into pieces at its silences. It reads the file's frames and their grid, finds
 * quiet stretches from a peak overview, and plans pieces around the resulting cut points. It then
 * writes every piece beside the source. Each failure goes through refuse, which logs one line and
 * returns false.
 */
#include "silence_split.h"

#include <QString>
#include <algorithm>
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
    // The reason sits inside the bracket that kSplitFailed opens. Returning false lets each caller
    // simply return refuse(...).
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

    // The overview is built from the path, apart from the reader. Its peaks are moved into
    // silenceCuts, so o.peaks must not be used after that call.
    overview::Overview o = overview::makeOverview(path);
    if (!o.decoded) return refuse(log, "no frame could be decoded");
    // A stretch is quiet when its peak, converted to dB, is below -48. silenceCuts is also given
    // kMinSilenceSeconds as the shortest silence length.
    const auto quiet = [](uint8_t level) { return overview::peakDb(level) < kSilenceThresholdDb; };
    const split::SilenceCuts found = split::silenceCuts(std::move(o.peaks), s, grid, quiet, kMinSilenceSeconds);
    // Finding no silence is not a refusal. The log gets kNoSilence on its own, without the
    // kSplitFailed wording.
    if (found.silences.empty()) {
        log.mesOut(texts::kNoSilence.toStdString());
        return false;
    }
    const std::vector<int64_t>& cuts = found.cuts;

    bool readOk = true;
    // reservoirFacts runs as an argument before planPieces, so readOk holds its outcome by the
    // next line. A read failure is reported ahead of any plan error.
    const auto planned = split::planPieces(grid, cuts, split::reservoirFacts(*reader, s, readOk));
    if (!readOk) return refuse(log, reader->error());
    if (const auto* e = std::get_if<split::PlanError>(&planned))
        return refuse(log, split::planErrorText(*e, cuts, rate, grid.length()));
    const auto& plans = std::get<std::vector<split::PiecePlan>>(planned);

    // The pieces go into the source file's own folder.
    std::vector<split::PieceJob> jobs =
        split::pieceJobs(path, std::filesystem::path(path).parent_path().string(), plans);
    const split::WriteResult written = split::writePieces(fs, *reader, s, jobs);
    if (!written.ok) return refuse(log, written.error);
    // Piece names are logged only once writePieces has reported success.
    for (const split::PieceJob& j : jobs) log.mesOut(j.path + std::string(level::texts::kWritten));
    return true;
}

}  // namespace splicora::window
