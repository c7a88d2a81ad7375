#include "piece_writer.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "info_frame.h"
#include "layer3_side_info.h"
#include "header_frame.h"

namespace splicora::split {

using stream::fillPieceHeader;
using stream::makePieceHeader;
using stream::PieceCounts;

namespace {

// Header, CRC and the first side-information bytes: enough for main_data_begin.
constexpr size_t kSideInfoPeek = 4 + 2 + 2;

bool writeBytes(analysis::ByteWriter& w, std::span<const uint8_t> b, std::string& error) {
    if (w.write(b.data(), b.size())) return true;
    error = "cannot write: " + w.error();
    return false;
}

// The 1-based range of the source's bytes holding frames [from, to).
struct Run {
    int64_t pos = 0, count = 0;
};
Run runOf(const SourceFrames& s, int64_t from, int64_t to) {
    return {s.position(from), s.position(to) - s.position(from)};
}

// True when every frame in [from, to) has the bitrate of the first.
bool oneBitrate(analysis::ByteReader& reader, const SourceFrames& s, int64_t from, int64_t to,
                bool& readOk) {
    int first = -1;
    for (int64_t k = from; k < to; ++k) {
        uint8_t h[4];
        if (!reader.read(s.position(k), h, 4)) {
            readOk = false;
            return false;
        }
        const int index = h[2] >> 4;
        if (first < 0) first = index;
        if (index != first) return false;
    }
    return true;
}

}  // namespace

FactsOf reservoirFacts(analysis::ByteReader& reader, const SourceFrames& s, bool& readOk) {
    // Straight from the file, not through the reader's read-ahead window: the
    // plan walks back and forth over a few frames at each split point, and
    // the window would fill itself again at nearly every step.
    return [&reader, &s, &readOk](int64_t k) {
        ReservoirFacts f;
        uint8_t b[kSideInfoPeek];
        if (!reader.readExact(s.position(k), b, sizeof b)) {
            readOk = false;
            return f;
        }
        const auto h = stream::parseFrameHeader(b);
        if (!h || h->layer != 3) return f;
        f.mainDataBegin = cutsplice::mainDataBegin(b, *h);
        f.mainDataLength = stream::mainDataLength(*h);
        return f;
    };
}

Grid gridOf(const SourceFrames& s) {
    Grid g;
    g.frames = s.frames();
    g.samplesPerFrame = s.samplesPerFrame();
    g.gaplessStart = s.gaplessStart();
    g.gaplessEnd = s.gaplessEnd();
    g.layer3 = s.first().layer == 3;
    // One granule per frame in MPEG-2/2.5: the overlap reaches two frames back.
    g.overlapFrames = s.first().version == stream::MpegVersion::V1 ? 1 : 2;
    return g;
}

std::vector<std::string> piecePaths(const std::string& source, const std::string& folder,
                                    size_t count) {
    const std::filesystem::path src(source);
    const std::string stem = src.stem().string(), ext = src.extension().string();
    const size_t width = std::max<size_t>(2, std::to_string(count).size());
    std::vector<std::string> paths;
    for (size_t i = 1; i <= count; ++i) {
        std::string n = std::to_string(i);
        n.insert(0, width - n.size(), '0');
        paths.push_back((std::filesystem::path(folder) / (stem + "-" + n + ext)).string());
    }
    return paths;
}

std::vector<PieceJob> pieceJobs(const std::string& source, const std::string& folder,
                                const std::vector<PiecePlan>& plans) {
    const std::vector<std::string> paths = piecePaths(source, folder, plans.size());
    std::vector<PieceJob> jobs;
    for (size_t i = 0; i < plans.size(); ++i) {
        PieceJob job;
        job.path = paths[i];
        job.plan = plans[i];
        job.text.track = int(i + 1);
        job.text.tracks = int(plans.size());
        jobs.push_back(std::move(job));
    }
    return jobs;
}

bool writePiece(analysis::ByteReader& reader, const SourceFrames& s,
                const std::optional<Id3Tag>& sourceTag, const PieceJob& job,
                analysis::ByteWriter& writer, std::string& error) {
    const PiecePlan& p = job.plan;
    const Run run = runOf(s, p.copiedFrom(), p.endFrame);
    const auto readFailed = [&](const std::string& why) {
        error = "cannot read the source" + (why.empty() ? "" : ": " + why);
        return false;
    };

    std::vector<uint8_t> header;
    if (s.first().layer == 3) {
        bool ok = true;
        // A stream of one bitrate throughout needs no look at the piece's frames.
        const bool cbr = !s.stream.vbr() || oneBitrate(reader, s, p.copiedFrom(), p.endFrame, ok);
        if (!ok) return readFailed(reader.error());
        header = makePieceHeader(s.firstHeaderBytes, cbr, s.headerFrame(), s.headerFrameBytes);
    }
    // The header frame's counts, once the music CRC of the piece's frames is known.
    const auto fillHeader = [&] {
        std::string why;
        const auto crc = s.musicCrcs->crcOf(reader, run.pos, run.count, why);
        if (!crc) return readFailed(why);
        PieceCounts c;
        c.frames = static_cast<uint32_t>(p.endFrame - p.copiedFrom());
        c.audioBytes = run.count;
        // The frames at each percent, not every frame: memory stays small
        // whatever the piece's length.
        std::vector<int64_t> points;
        for (int64_t i = 0; i < 100; ++i)
            points.push_back(s.position(p.copiedFrom() + i * c.frames / 100) - run.pos);
        c.toc = stream::makeSeekTable(points, run.count);
        c.musicCrc = *crc;
        c.encoderDelay = p.encoderDelay;
        c.encoderPadding = p.encoderPadding;
        fillPieceHeader(header, c);
        return true;
    };
    // A writer that cannot go back gets the header complete before the frames.
    const bool rewrite = writer.canRewrite();
    if (!header.empty() && !rewrite && !fillHeader()) return false;

    const std::vector<uint8_t> tag = pieceId3v2(sourceTag, job.text);
    const int64_t headerAt = int64_t(tag.size()) + 1;
    if (!writeBytes(writer, tag, error) || !writeBytes(writer, header, error)) return false;
    std::string reason;
    if (!analysis::copyRangeInKernel(reader, run.pos, run.count, writer, &reason)) {
        error = reason.empty() ? "cannot copy the source's frames" : reason;
        return false;
    }
    if (!header.empty() && rewrite) {
        if (!fillHeader()) return false;
        if (!writer.rewrite(headerAt, header.data(), header.size())) {
            error = "cannot write: " + writer.error();
            return false;
        }
    }
    if (s.id3v1 && !writeBytes(writer, pieceId3v1(*s.id3v1, job.text), error)) return false;
    return true;
}

WriteResult writePieces(analysis::FileSystem& fs, analysis::ByteReader& reader,
                        const SourceFrames& s, std::span<const PieceJob> jobs, bool noClobber) {
    WriteResult out;
    std::optional<Id3Tag> sourceTag;
    if (s.id3v2Length() > 0) {
        std::vector<uint8_t> tag(size_t(s.id3v2Length()));
        if (!reader.read(1, tag.data(), tag.size())) {
            out.error = "cannot read the source's ID3v2 tag: " + reader.error();
            return out;
        }
        sourceTag = readId3v2(tag);
    }
    // Taken before the first piece, so that a failure to write any out shows.
    std::optional<analysis::FileSystemSync> fileSystem;
    if (!jobs.empty()) fileSystem.emplace(jobs.front().path);

    // Two threads write the pieces side by side, each taking the next one in
    // turn through a reader of its own; after a failure neither takes more.
    std::vector<std::unique_ptr<analysis::ByteWriter>> writers(jobs.size());
    std::vector<std::string> errors(jobs.size());
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex asking;  // the file system is asked from one thread at a time
    const auto writeOne = [&](analysis::ByteReader& r, size_t i) {
        const PieceJob& job = jobs[i];
        analysis::OpenError err;
        std::unique_lock lock(asking);
        auto w = fs.createWriter(job.path, err);
        lock.unlock();
        if (!w) {
            errors[i] = "cannot write " + job.path + ": " + err.message;
            return false;
        }
        w->limitPermissions(reader.permissions());
        if (noClobber) w->refuseReplace();
        std::string why;
        if (!writePiece(r, s, sourceTag, job, *w, why) || !w->finish()) {
            errors[i] = job.path + ": " + (why.empty() ? w->error() : why);
            return false;  // the writer drops its temporary file
        }
        writers[i] = std::move(w);
        return true;
    };
    const auto writeInTurn = [&](analysis::ByteReader& r) {
        for (size_t i = next++; i < jobs.size() && !failed; i = next++)
            if (!writeOne(r, i)) failed = true;
    };
    {
        const std::unique_ptr<analysis::ByteReader> twin = jobs.size() > 1 ? reader.twin() : nullptr;
        std::jthread helper;
        if (twin) {
            try {
                helper = std::jthread([&] { writeInTurn(*twin); });
            } catch (const std::system_error&) {
                // No second thread: this one writes every piece.
            }
        }
        writeInTurn(reader);
    }
    for (const std::string& e : errors) {
        if (e.empty()) continue;
        out.error = e;
        return out;  // the writers drop their temporary files
    }

    // Every piece lies in one folder: their data is written out together
    // before the first takes its name (else each commit writes out its own),
    // and the folder once, after the last rename.
    const bool writtenOut = fileSystem && fileSystem->sync();
    for (const auto& w : writers) {
        w->deferFolderSync();
        if (writtenOut) w->dataWrittenOut();
    }
    for (size_t i = 0; i < writers.size(); ++i) {
        if (writers[i]->commit()) continue;
        if (writers[i]->replaceRefused())
            out.existing = jobs[i].path;
        else
            out.error = "cannot write " + jobs[i].path + ": " + writers[i]->error();
        for (size_t k = 0; k < i; ++k) fs.removeFile(jobs[k].path);
        out.removedCommitted = i > 0;
        return out;
    }
    if (!jobs.empty()) analysis::syncFolderOf(jobs.front().path);
    out.ok = true;
    return out;
}

}  // namespace splicora::split
