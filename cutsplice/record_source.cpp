/*
 * Finds a cut record's source and checks that its bytes still match the record. locateRecordSource
 * tries the recorded path first, then the same file name in the record's folder through
 * sourceBesideRecord, and rewrites rec.sourcePath when it uses the second. rangeRefusal sums the
 * cut's range with crc32OfRange and turns a failed read or a mismatch into a log line.
 */
#include "record_source.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "crc32.h"
#include "texts.h"

namespace splicora::cutsplice {

std::string sourceBesideRecord(const std::string& recordPath, const CutRecord& rec) {
    // Example: sourcePath "/a/b/x.mp3" with recordPath "c/r.ini" gives "c/x.mp3"; a record path
    // without a slash gives the bare name.
    const size_t nameStart = rec.sourcePath.rfind('/');
    const std::string name =
        nameStart == std::string::npos ? rec.sourcePath : rec.sourcePath.substr(nameStart + 1);
    const size_t folderEnd = recordPath.rfind('/');
    return folderEnd == std::string::npos ? name : recordPath.substr(0, folderEnd + 1) + name;
}

bool locateRecordSource(const std::string& recordPath, CutRecord& rec, LogSink& log,
                        analysis::FileSystem& fs) {
    if (fs.exists(rec.sourcePath)) return true;
    const std::string beside = sourceBesideRecord(recordPath, rec);
    if (beside != rec.sourcePath && fs.exists(beside)) {
        log.mesOut(std::string(texts::kSourceBesideRecord) + beside + std::string(texts::kClose));
        rec.sourcePath = beside;
        return true;
    }
    // A source that is there but cannot be reached (a path too long, a
    // folder without permission) is refused by the open, with its reason.
    analysis::OpenError err;
    // Only an open that fails with the ENOENT reason counts as missing. Success, or any other
    // error, returns true and leaves the file to the caller's own open.
    if (fs.openReader(rec.sourcePath, err) || err.message != analysis::errnoReason(ENOENT)) {
        return true;
    }
    std::string looked = rec.sourcePath;
    if (beside != rec.sourcePath) looked += std::string(texts::kPathsAnd) + beside;
    log.mesOut(std::string(texts::kReplaceSourceMissing) + looked + std::string(texts::kClose));
    return false;
}

bool crc32OfRange(analysis::ByteReader& reader, int64_t pos, int64_t count, uint32_t& crc,
                  std::string* reason, const std::atomic<bool>* stop) {
    constexpr int64_t kChunk = 1 << 20;
    // The buffer holds at most kChunk (1 MiB) and is empty for a zero or negative count; in that
    // case the loop never runs and crc stays 0.
    std::vector<uint8_t> buf(static_cast<size_t>(std::clamp<int64_t>(count, 0, kChunk)));
    crc = 0;
    for (int64_t done = 0; done < count;) {
        if (stop && stop->load(std::memory_order_relaxed)) return false;
        const auto n = static_cast<size_t>(std::min<int64_t>(kChunk, count - done));
        if (!reader.readExact(pos + done, buf.data(), n)) {
            if (reason) *reason = reader.error();
            return false;
        }
        crc = crc32(std::span<const uint8_t>(buf.data(), n), crc);
        done += static_cast<int64_t>(n);
    }
    return true;
}

std::optional<std::string> rangeRefusal(analysis::ByteReader& source, const CutRecord& rec,
                                        const std::atomic<bool>* stop) {
    if (!rec.rangeCrc) return std::nullopt;
    // The range runs from startPos to the end of the last frame. endPos is widened first, so the
    // sum is taken in 64 bits.
    const int64_t tailPos = int64_t{rec.endPos} + rec.lastFrameLen;
    uint32_t crc = 0;
    std::string why;
    if (!crc32OfRange(source, rec.startPos, tailPos - rec.startPos, crc, &why, stop)) {
        std::string line(texts::kReplaceCopyFailed);
        if (!why.empty()) line += "(" + why + std::string(texts::kClose);
        return line;
    }
    if (crc != *rec.rangeCrc) return std::string(texts::kReplaceRangeChanged);
    return std::nullopt;
}

}  // namespace splicora::cutsplice
