// Benchmark of extraction and replacement: cutting 1 GiB out of a larger
// file and writing it back, against `cp` of the same number of bytes on the
// same disk, with the process's peak memory. Each copy is timed through the
// kernel copy (real files) and through the fixed-size buffer that any other
// reader/writer pair uses.
//
// usage: bench_cutsplice [FOLDER]   (files are made there and removed; default /tmp)
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cut_record.h"
#include "bench_util.h"
#include "cutsplice.h"

using namespace splicora;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int64_t kGiB = int64_t{1} << 30;
constexpr int64_t kHead = 64 << 20;   // bytes of the source in front of the cut
constexpr int64_t kTail = 192 << 20;  // bytes behind it
constexpr int32_t kFrame = 417;       // 128 kb/s 44.1 kHz, no padding
constexpr int kRuns = 5;              // each figure is the best of these

class NullLog : public cutsplice::LogSink {
public:
    void mesOut(const std::string& line) override { last = line; }
    std::string last;
};

// Wraps the real file system in reader and writer types of its own, so that
// copies take the fixed-size buffer instead of the kernel copy.
class BufferedFs : public analysis::FileSystem {
public:
    std::unique_ptr<analysis::ByteReader> openReader(const std::string& p,
                                                     analysis::OpenError& e) override {
        auto r = analysis::realFileSystem().openReader(p, e);
        return r ? std::make_unique<Reader>(std::move(r)) : nullptr;
    }
    std::unique_ptr<analysis::ByteWriter> createWriter(const std::string& p,
                                                       analysis::OpenError& e) override {
        auto w = analysis::realFileSystem().createWriter(p, e);
        return w ? std::make_unique<Writer>(std::move(w)) : nullptr;
    }
    bool sameFile(const std::string& a, const std::string& b) override {
        return analysis::realFileSystem().sameFile(a, b);
    }
    bool exists(const std::string& p) override { return analysis::realFileSystem().exists(p); }

private:
    struct Reader : analysis::ByteReader {
        explicit Reader(std::unique_ptr<analysis::ByteReader> r) : in(std::move(r)) {}
        int64_t size() const override { return in->size(); }
        bool read(int64_t pos, uint8_t* out, size_t n) override { return in->read(pos, out, n); }
        std::unique_ptr<analysis::ByteReader> in;
    };
    struct Writer : analysis::ByteWriter {
        explicit Writer(std::unique_ptr<analysis::ByteWriter> w) : out(std::move(w)) {}
        bool write(const uint8_t* d, size_t n) override { return out->write(d, n); }
        bool commit() override { return out->commit(); }
        void abort() override { out->abort(); }
        std::unique_ptr<analysis::ByteWriter> out;
    };
};

int runCp(const std::string& from, const std::string& to) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execlp("cp", "cp", "--", from.c_str(), to.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One timed action and the file it writes.
struct Action {
    const char* name;
    std::function<bool()> run;
    std::string output;
    double best = 1e9;
};

// Runs the actions in turn, kRuns rounds, and keeps each one's best time.
// Taking turns puts the command and its cp under the same load of the
// (shared) machine. Before each run the action's output is removed, so every
// run writes a new file as cp does, and dirty pages are written out, so every
// run starts from the same state.
bool timeInTurns(std::vector<Action>& actions) {
    for (int round = 0; round < kRuns; ++round) {
        for (Action& a : actions) {
            std::filesystem::remove(a.output);
            ::sync();
            const auto t0 = Clock::now();
            if (!a.run()) return false;
            const double t = std::chrono::duration<double>(Clock::now() - t0).count();
            if (std::getenv("BENCH_VERBOSE")) std::printf("  %-22s %.3fs\n", a.name, t);
            a.best = std::min(a.best, t);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    const std::string dir = folder + "/splicora-bench-cs-" + std::to_string(::getpid());
    struct statvfs vfs {};
    const int64_t need = 5 * kGiB + kGiB / 2;
    if (::statvfs(folder.c_str(), &vfs) != 0 ||
        static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize) < need) {
        std::fprintf(stderr, "bench_cutsplice: %s needs %.1f GiB free\n", folder.c_str(),
                     static_cast<double>(need) / kGiB);
        return 1;
    }
    std::filesystem::create_directories(dir);
    const std::string source = dir + "/source.mp3";
    const int64_t sourceSize = kHead + kGiB + kTail;
    int rc = 0;
    if (!splicora::bench::makeFrameFile(source, sourceSize)) {
        std::fprintf(stderr, "bench_cutsplice: cannot write %s\n", source.c_str());
        rc = 1;
    }

    // The cut starts at a frame and holds exactly 1 GiB: end_pos is the last
    // frame start inside the range, last_frame_len the rest.
    cutsplice::ExtractRequest req;
    req.sourcePath = source;
    req.startFrame = static_cast<int32_t>(kHead / kFrame) + 2;
    req.startPos = (req.startFrame - 1) * kFrame + 1;
    req.endFrame = req.startFrame + static_cast<int32_t>((kGiB - 1) / kFrame);
    req.endPos = (req.endFrame - 1) * kFrame + 1;
    req.lastFrameLen = static_cast<int32_t>(req.startPos + kGiB - req.endPos);
    req.frameKind = {2, 44100};  // MPEG-1 Layer III at 44.1 kHz, as makeFrameFile writes

    BufferedFs buffered;
    NullLog log;
    const std::string cutName = cutsplice::cutFilePath(source, req.startFrame, req.endFrame);
    const std::string recordName = cutsplice::cutRecordPath(source, req.startFrame, req.endFrame);
    const std::string outName = dir + "/source-rep.mp3";
    const std::string copyName = dir + "/cp-copy";
    const auto doExtract = [&](analysis::FileSystem& fs) {
        return cutsplice::extract(req, log, fs).written;
    };
    const auto doReplace = [&](analysis::FileSystem& fs) {
        return cutsplice::replaceFromRecord(recordName, log, fs).written;
    };
    auto& real = analysis::realFileSystem();
    std::vector<Action> extraction{
        {"extract, kernel copy", [&] { return doExtract(real); }, cutName},
        {"extract, 1 MiB buffer", [&] { return doExtract(buffered); }, cutName},
        {"cp of the cut", [&] { return runCp(cutName, copyName) == 0; }, copyName},
    };
    std::vector<Action> replacement{
        {"replace, kernel copy", [&] { return doReplace(real); }, outName},
        {"replace, 1 MiB buffer", [&] { return doReplace(buffered); }, outName},
        {"cp of the output", [&] { return runCp(outName, copyName) == 0; }, copyName},
    };
    if (rc == 0 && (!timeInTurns(extraction) || !timeInTurns(replacement))) {
        std::fprintf(stderr, "bench_cutsplice: a run failed: %s\n", log.last.c_str());
        rc = 1;
    }
    if (rc == 0 && (std::filesystem::file_size(cutName) != static_cast<uintmax_t>(kGiB) ||
                    std::filesystem::file_size(outName) != static_cast<uintmax_t>(sourceSize))) {
        std::fprintf(stderr, "bench_cutsplice: unexpected output sizes\n");
        rc = 1;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (rc != 0) return rc;

    const double mib = 1024.0 * 1024.0;
    std::printf(
        "source %.0f MiB, cut %.0f MiB, replaced file %.0f MiB (best of %d runs each, taken in "
        "turns)\n",
        sourceSize / mib, kGiB / mib, sourceSize / mib, kRuns);
    std::printf("%-22s %8s %8s %7s\n", "", "time", "cp", "ratio");
    for (const auto* group : {&extraction, &replacement}) {
        const double cp = group->back().best;
        for (size_t i = 0; i + 1 < group->size(); ++i) {
            const Action& a = (*group)[i];
            std::printf("%-22s %7.3fs %7.3fs %7.2f\n", a.name, a.best, cp, a.best / cp);
        }
    }
    std::printf("peak memory (VmHWM) %.1f MiB (target < 64 MiB)\n", splicora::bench::peakKiB() / 1024.0);
    return 0;
}
