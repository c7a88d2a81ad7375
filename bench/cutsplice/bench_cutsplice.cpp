// Benchmark of extraction and replacement: cutting 1 GiB out of a larger
// file and writing it back, against `cp` of the same number of bytes on the
// same disk followed by `sync FILE` (both then have the output on the disk
// when they end), with the process's peak memory. Each copy is timed through
// the kernel copy (real files) and through the fixed-size buffer that any
// other reader/writer pair uses; `cp` alone shows what durability costs.
//
// usage: bench_cutsplice [FOLDER]   (files are made there and removed; default /tmp)
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_util.h"
#include "cut_record.h"
#include "cutsplice.h"
#include "info_frame.h"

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
        bool readExact(int64_t pos, uint8_t* out, size_t n) override {
            return in->readExact(pos, out, n);
        }
        uint32_t permissions() const override { return in->permissions(); }
        std::unique_ptr<analysis::ByteReader> in;
    };
    struct Writer : analysis::ByteWriter {
        explicit Writer(std::unique_ptr<analysis::ByteWriter> w) : out(std::move(w)) {}
        bool write(const uint8_t* d, size_t n) override { return out->write(d, n); }
        bool commit() override { return out->commit(); }
        void abort() override { out->abort(); }
        void limitPermissions(uint32_t bits) override { out->limitPermissions(bits); }
        std::unique_ptr<analysis::ByteWriter> out;
    };
};

// Runs a program with its arguments; true when it exits with 0.
bool runTool(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool runCp(const std::string& from, const std::string& to) {
    return runTool({"cp", "--", from, to});
}

// cp, then the copy written out to the disk (coreutils' sync FILE: fsync).
bool runCpSync(const std::string& from, const std::string& to) {
    return runCp(from, to) && runTool({"sync", "--", to});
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
// (shared) machine. Each round starts one action further on, so no action
// always runs first, right after the previous round's cp + sync (that place
// was up to five times slower on the build machine, whatever ran there); the
// first round starts with the action that writes the file the cp actions copy.
// Before each run the action's output is removed, so every run writes a new
// file as cp does, and dirty pages are written out, so every run starts from
// the same state.
bool timeInTurns(std::vector<Action>& actions) {
    const size_t n = actions.size();
    for (int round = 0; round < kRuns; ++round) {
        for (size_t k = 0; k < n; ++k) {
            Action& a = actions[(static_cast<size_t>(round) + k) % n];
            std::filesystem::remove(a.output);
            ::sync();
            const auto t0 = Clock::now();
            if (!a.run()) return false;
            const double t = std::chrono::duration<double>(Clock::now() - t0).count();
            if (std::getenv("BENCH_VERBOSE")) std::printf("  %-24s %.3fs\n", a.name, t);
            a.best = std::min(a.best, t);
        }
    }
    return true;
}

// Turns the first frame of path into an Info frame (frames, bytes, seek
// table, an encoder tag with a valid CRC), as an encoder writes it.
bool writeInfoFrame(const std::string& path, int64_t fileSize) {
    std::vector<uint8_t> frame(kFrame, 0);
    const uint8_t header[4] = {0xFF, 0xFB, 0x90, 0x64};
    std::copy(header, header + 4, frame.begin());
    const char* info = "Info\0\0\0\x0F";  // marker, flags: frames, bytes, seek table, scale
    std::copy(info, info + 8, frame.begin() + 36);
    const char* encoder = "LAME3.100";
    std::copy(encoder, encoder + 9, frame.begin() + 36 + 120);
    const auto m = stream::findMetadataFrame(frame);
    if (!m || !m->tag) return false;
    std::array<uint8_t, 100> toc{};
    for (int i = 0; i < 100; ++i) toc[i] = static_cast<uint8_t>(i * 256 / 100);
    stream::applyMetadataUpdate(frame, *m,
                                {.frames = static_cast<uint32_t>(fileSize / kFrame - 1),
                                 .bytes = static_cast<uint32_t>(fileSize),
                                 .toc = toc,
                                 .musicLength = static_cast<uint32_t>(fileSize),
                                 .musicCrc = 0});
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.write(reinterpret_cast<const char*>(frame.data()), kFrame);
    return static_cast<bool>(f);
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
        {"cp of the cut", [&] { return runCp(cutName, copyName); }, copyName},
        {"cp + sync of the cut", [&] { return runCpSync(cutName, copyName); }, copyName},
    };
    std::vector<Action> replacement{
        {"replace, kernel copy", [&] { return doReplace(real); }, outName},
        {"replace, 1 MiB buffer", [&] { return doReplace(buffered); }, outName},
        {"cp of the output", [&] { return runCp(outName, copyName); }, copyName},
        {"cp + sync of the output", [&] { return runCpSync(outName, copyName); }, copyName},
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
    // The same write-back when the source starts with an Info frame: first
    // with the unedited cut (the frame counts are compared, the header stays),
    // then with a cut one frame shorter (the header is corrected: frame count,
    // seek table and music CRC over the whole output).
    std::vector<Action> infoUnedited{
        {"Info, unedited cut", [&] { return doReplace(real); }, outName},
        {"cp of the output", [&] { return runCp(outName, copyName); }, copyName},
        {"cp + sync of the output", [&] { return runCpSync(outName, copyName); }, copyName},
    };
    std::vector<Action> infoEdited{
        {"Info, cut 1 frame less", [&] { return doReplace(real); }, outName},
        {"cp of the output", [&] { return runCp(outName, copyName); }, copyName},
        {"cp + sync of the output", [&] { return runCpSync(outName, copyName); }, copyName},
    };
    if (rc == 0 && (!writeInfoFrame(source, sourceSize) || !timeInTurns(infoUnedited))) rc = 1;
    if (rc == 0) {
        std::filesystem::resize_file(cutName, static_cast<uintmax_t>(kGiB - kFrame));
        if (!timeInTurns(infoEdited)) rc = 1;
    }
    if (rc != 0)
        std::fprintf(stderr, "bench_cutsplice: an Info-frame run failed: %s\n", log.last.c_str());
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (rc != 0) return rc;

    const double mib = 1024.0 * 1024.0;
    std::printf(
        "source %.0f MiB, cut %.0f MiB, replaced file %.0f MiB (best of %d runs each, taken in "
        "turns)\n",
        sourceSize / mib, kGiB / mib, sourceSize / mib, kRuns);
    // Ratios against cp + sync, the peer that is durable as well.
    std::printf("%-24s %8s %8s\n", "", "time", "ratio");
    for (const auto* group : {&extraction, &replacement, &infoUnedited, &infoEdited}) {
        const double peer = group->back().best;
        for (const Action& a : *group) {
            std::printf("%-24s %7.3fs %8.2f\n", a.name, a.best, a.best / peer);
        }
    }
    std::printf("peak memory (VmHWM) %.1f MiB (target < 64 MiB)\n",
                splicora::bench::peakKiB() / 1024.0);
    return 0;
}
