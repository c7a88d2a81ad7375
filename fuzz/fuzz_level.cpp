// Fuzz target: a gain over arbitrary bytes as a file, worked out while the
// stream is walked and after the walk. Where the walk finds a Layer III
// stream, both write the same file, of the source's size, with the same
// counts. The first two bytes choose the steps and the range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cutsplice.h"
#include "gain_edit.h"
#include "memory_fs.h"
#include "walk_edit.h"
#include "write_edited.h"

namespace {

using namespace splicora;

struct Quiet : cutsplice::LogSink {
    void mesOut(const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int steps = static_cast<int8_t>(data[0]) / 4;  // -32..31
    const int64_t from = data[1] & 0x0F, length = data[1] >> 4;  // frame indexes [from, from + length]
    fuzz::MemoryFileSystem fs;
    fs.put("/m/x.mp3", {data + 2, data + size});
    analysis::OpenError err;
    auto reader = fs.openReader("/m/x.mp3", err);
    Quiet quiet;

    // While walking.
    level::EditedOutput walkedOut = level::openEdited(*reader, "/m/x.mp3", "/m/w.mp3", false, fs);
    level::EditSinks walkedSinks;
    walkedSinks.copy = walkedOut.writer.get();
    level::LevelEdit walkedEdit;
    const level::WalkedEdit walked = level::editWhileWalking(
        *reader, [&](const stream::FrameClock&) { return level::FrameSpan{from, from + length + 1}; },
        steps, walkedEdit, walkedSinks);
    if (!walked.read.stream || walked.plan != level::PlanResult::Ok) return 0;
    const stream::Stream& s = *walked.read.stream;
    const int64_t first = std::max(from, s.firstAudioFrame());
    if (first >= s.frameCount()) return 0;
    const int64_t last = std::min(from + length + 1, s.frameCount());
    if (walked.edited.from != first || walked.edited.to != last) std::abort();
    if (!level::finishEdited(walkedOut, walkedEdit, walkedSinks, quiet).written) std::abort();

    // After the walk.
    level::EditedOutput afterOut = level::openEdited(*reader, "/m/x.mp3", "/m/a.mp3", false, fs);
    level::EditSinks afterSinks;
    afterSinks.copy = afterOut.writer.get();
    level::LevelEdit afterEdit;
    const level::PlanResult plan = level::planLevelEdit(
        *reader, s, first + 1, last, [&](int64_t) { return std::optional<int>(steps); }, afterEdit,
        afterSinks);
    if (plan != level::PlanResult::Ok) std::abort();
    if (!level::finishEdited(afterOut, afterEdit, afterSinks, quiet).written) std::abort();

    const auto& w = *fs.files.at("/m/w.mp3");
    if (w != *fs.files.at("/m/a.mp3") || w.size() != size - 2) std::abort();
    if (walkedEdit.frames != afterEdit.frames || walkedEdit.granules != afterEdit.granules ||
        walkedEdit.clampedGranules != afterEdit.clampedGranules)
        std::abort();
    return 0;
}
