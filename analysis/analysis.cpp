#include "analysis.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "header.h"
#include "id3v2.h"
#include "texts.h"

namespace splicora::analysis {

namespace {

using std::string;
namespace t = texts;

string cat(std::initializer_list<std::string_view> parts) {
    string s;
    for (auto p : parts) s += p;
    return s;
}

string hexUpper(int64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
    return buf;
}

int32_t clampToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Size of an ID3v2 tag at the start of the file, header and footer included;
// 0 when the file does not begin with one.
int64_t id3v2TagSize(ByteReader& in, bool& ok) {
    uint8_t h[kId3v2HeaderLength];
    ok = in.read(1, h, sizeof h);
    return ok ? id3v2Length(h).value_or(0) : 0;
}

// The smallest position past from whose whole seconds exceed fromSeconds (the
// whole seconds of from). The exact boundary lies within a byte of
// (fromSeconds + 1) * kbps * 125 bytes; the search settles it with the very
// rounding of wholeSeconds.
int64_t nextSecondStart(int64_t from, int32_t fromSeconds, int kbps) {
    int64_t b = std::max<int64_t>(from + 1, (static_cast<int64_t>(fromSeconds) + 1) * kbps * 125 - 2);
    while (wholeSeconds(b, kbps) <= fromSeconds) ++b;
    return b;
}

// The first-frame search asks to yield once per this many positions: each
// position costs a few nanoseconds, a yield request far more.
constexpr int64_t kSearchYieldEvery = 4096;

class Analysis {
public:
    Analysis(const string& path, AnalysisHost& host, FileSystem& fs)
        : m_path(path), m_host(host), m_fs(fs) {}

    AnalysisResult run() {
        probe();
        return std::move(m_r);
    }

private:
    // Reads 4 bytes at a 1-based position into the header buffer.
    bool read4(int64_t pos) {
        if (m_in->read(pos, m_buf.data(), 4)) return true;
        m_host.mesOut(string(t::kReadFailed));
        return false;
    }

    void log(const string& line) { m_host.mesOut(line); }

    void probe() {
        OpenError err;
        m_in = m_fs.openReader(m_path, err);
        if (!m_in) {
            // Nothing of an earlier file may stay usable under the new path.
            m_host.disableControls();
            m_host.clearTexts();
            log(cat({t::kCannotOpen, err.message, ")"}));
            return;
        }
        if (m_in->size() > kMaxFileSize) {
            m_host.disableControls();
            m_host.clearTexts();
            log(string(t::kTooLarge));
            return;
        }
        m_fileSize = static_cast<int32_t>(m_in->size());
        m_r.fileSize = m_fileSize;
        m_host.disableControls();
        m_host.clearTexts();
        log(string(t::kInfoStart));

        // ID3v1 tag: "TAG" at the first of the last 128 bytes. A file too short
        // to hold one has none.
        m_hasTag = false;
        if (m_fileSize >= 128) {
            if (!read4(static_cast<int64_t>(m_fileSize) - 127)) return;
            m_hasTag = m_buf[0] == 'T' && m_buf[1] == 'A' && m_buf[2] == 'G';
        }
        m_host.appendPane(Pane::Tag, cat({m_hasTag ? t::kTagId3Yes : t::kTagId3No, t::kCrLf}));

        if (!read4(1)) return;
        const bool riff = m_buf[0] == 'R' && m_buf[1] == 'I' && m_buf[2] == 'F' && m_buf[3] == 'F';
        m_host.appendPane(Pane::Tag, cat({riff ? t::kTagWaveYes : t::kTagWaveNo, t::kCrLf}));

        if (!findFirstFrame()) return;
        decodeFirstFrame();
    }

    bool findFirstFrame() {
        if (!read4(1)) return false;
        if (isFrameStart(m_buf)) return true;
        // A leading ID3v2 tag is passed over whole: its text frames and
        // pictures hold bytes that look like frame headers.
        bool ok = true;
        const int64_t tag = id3v2TagSize(*m_in, ok);
        if (!ok) {
            log(string(t::kReadFailed));
            return false;
        }
        int64_t skip = tag > 0 ? std::min<int64_t>(tag, m_fileSize) : 1;
        bool found = false;
        while (skip + 1 < m_fileSize) {
            // A long stretch without a frame (a damaged file, a file of
            // zeros) lets the window's events run as the scan does, and
            // closing the window stops the search.
            if (skip % kSearchYieldEvery == 0) {
                m_host.processEvents();
                if (m_host.shouldStop()) {
                    m_r.stopped = true;
                    return false;
                }
            }
            if (!read4(skip + 1)) return false;
            if (isStrictFrameStart(m_buf)) {
                found = true;
                break;
            }
            ++skip;
        }
        // The search never passes the end: an empty file has no leading byte
        // at all, and no line to say so.
        m_headSkip = static_cast<int32_t>(std::min<int64_t>(skip, m_fileSize));
        m_r.headSkip = m_headSkip;
        if (m_fileSize > 0) {
            log(cat({t::kLeadingBytesA, std::to_string(m_headSkip), t::kLeadingBytesB}));
        }
        if (!found) {
            log(string(t::kNoFrame));
            return false;
        }
        return true;
    }

    void decodeFirstFrame() {
        m_first = decodeHeader(m_buf);
        m_host.appendPane(Pane::Info, cat({t::kLabelKind, layerName(m_first.layerCode), t::kCrLf}));
        const auto rate = samplingRate(m_first.samplingIndex, m_first.versionCode);
        if (!rate) {
            log(string(t::kReservedRate));
            return;
        }
        m_rate = *rate;
        const int column = tableColumn(m_first.versionCode, m_first.layerCode);
        const BitrateCell cell = bitrateCell(column, m_first.bitrateIndex);
        m_host.appendPane(Pane::Info,
                          cat({t::kLabelBitrate, cell.text(), "kb/s", t::kCrLf, t::kLabelRate,
                               std::to_string(m_rate), "Hz", t::kCrLf, t::kLabelChannel,
                               channelModeName(m_first.channelModeIndex), t::kCrLf}));
        if (!cell.isNumber()) {
            log(cat({t::kUnknownBitrate, std::to_string(m_first.bitrateIndex), " ",
                     std::to_string(column), ")"}));
            m_host.disableControls();
            return;
        }
        m_kbps = cell.kbps;
        m_calcSeconds = wholeSeconds(static_cast<int64_t>(m_fileSize) - m_headSkip, m_kbps);
        m_r.calcSeconds = m_calcSeconds;
        m_r.calcSecondsSet = true;
        m_host.setCaption(Caption::Label7, minuteSecondText(0));
        m_host.setCaption(Caption::Label8, minuteSecondText(m_calcSeconds));
        m_host.appendPane(Pane::Info, cat({t::kLabelTime, minuteSecondText(m_calcSeconds), t::kCrLf,
                                           t::kLabelSize, std::to_string(m_fileSize), t::kCrLf}));
        m_bpf = bytesPerFrame(m_kbps, m_rate);
        m_host.appendPane(Pane::Info, cat({t::kLabelBpf, std::to_string(m_bpf), t::kCrLf}));
        scan();
    }

    void scan() {
        // Positions are worked out in 64 bits: the scan may step past the end
        // of a file close to the 2 GiB limit.
        int64_t scanPos = 1;
        int32_t frameNo = 1;
        int32_t frameStep = 0;
        int32_t posSeconds = 0;
        m_r.scanned = true;
        m_r.lastFrameLen = 0;
        m_r.frameKind = {m_first.layerCode, m_rate};
        log(string(t::kScanStart));
        auto& index = m_r.frameIndex;
        index.clear();
        // The step to the next frame depends on nothing but its padding bit.
        const int32_t steps[2] = {scanFrameStep(m_first, m_kbps, m_rate, m_bpf, false),
                                  scanFrameStep(m_first, m_kbps, m_rate, m_bpf, true)};
        index.reserve(static_cast<size_t>((m_fileSize - m_headSkip) / std::max(steps[0], 1) + 2));
        // Whole seconds grow with the position and change only every few dozen
        // frames: they are worked out again once the scan reaches the next one.
        int64_t nextSecondAt = 0;

        while (m_headSkip + scanPos < m_fileSize) {
            if (scanPos >= nextSecondAt) {
                const int32_t before = wholeSeconds(scanPos - frameStep, m_kbps);
                posSeconds = wholeSeconds(scanPos, m_kbps);
                nextSecondAt = nextSecondStart(scanPos, posSeconds, m_kbps);
                if (before % 60 != posSeconds % 60) {
                    m_host.setProgress(static_cast<int>(static_cast<double>(scanPos) / m_fileSize * 100.0));
                }
            }
            m_host.processEvents();
            if (m_host.shouldStop()) {
                m_r.stopped = true;
                return;
            }
            const int64_t pos = m_headSkip + scanPos;
            if (!read4(pos)) return;
            if (!isFrameStart(m_buf)) {
                log(cat({std::to_string(frameNo), t::kUnexpectedHeader, t::kCrLf, "(0x", hexUpper(pos),
                         ")"}));
                m_host.setCaption(Caption::Label8, minuteSecondText(posSeconds));
                if (posSeconds == 0) {
                    log(cat({t::kMaybeVbr, t::kCrLf}));
                    m_r.maybeVbr = true;
                } else {
                    log(cat({std::to_string(posSeconds / 60), "分", std::to_string(posSeconds % 60),
                             t::kScanEndsAt, t::kCrLf}));
                }
                break;
            }
            frameStep = steps[paddingBit(m_buf)];
            index.push_back(static_cast<int32_t>(pos));
            scanPos += frameStep;
            ++frameNo;
        }

        if (index.empty()) {
            log(string(t::kNoFrame));
            return;
        }
        const int64_t lastFramePos = m_headSkip + scanPos - frameStep;

        if (std::abs(static_cast<int64_t>(m_calcSeconds) - posSeconds) >= 2) {
            log(cat({t::kUnexpectedFrameSize, t::kCrLf}));
            if (posSeconds != 0) {
                log(cat({std::to_string(posSeconds / 60), "分", std::to_string(posSeconds % 60),
                         t::kStopsAt}));
            }
            m_host.setCaption(Caption::Label9, "0");
            m_host.setCaption(Caption::Label10, "0");
            m_r.checkFailed = true;
            return;
        }

        // Trailer search: every position from 8 bytes before the end down to
        // the last frame; the lowest "LIST" found gives the chunk size.
        int32_t listSize = 0;
        for (int64_t p = static_cast<int64_t>(m_fileSize) - 8; p >= lastFramePos; --p) {
            m_host.processEvents();
            if (m_host.shouldStop()) {
                m_r.stopped = true;
                return;
            }
            if (!read4(p)) return;
            if (m_buf[0] == 'L' && m_buf[1] == 'I' && m_buf[2] == 'S' && m_buf[3] == 'T') {
                if (!read4(p + 4)) return;
                listSize = static_cast<int32_t>(static_cast<uint32_t>(m_buf[0]) |
                                                static_cast<uint32_t>(m_buf[1]) << 8 |
                                                static_cast<uint32_t>(m_buf[2]) << 16 |
                                                static_cast<uint32_t>(m_buf[3]) << 24);
            }
        }
        m_in.reset();  // the file is closed before the finish

        const int64_t region = static_cast<int64_t>(m_fileSize) - lastFramePos + 1;
        int64_t lastLen = region;
        if (listSize != 0) {
            lastLen = region - (static_cast<int64_t>(listSize) + 8);
        } else if (m_hasTag) {
            lastLen = region - 128;
        }
        // A hostile LIST size can push this outside 32 bits; extraction
        // refuses a length of zero or less.
        m_r.lastFrameLen = clampToInt32(lastLen);

        const int32_t n = frameNo - 1;
        m_host.appendPane(Pane::Info, cat({t::kLabelFrames, std::to_string(n), t::kCrLf}));
        log(string(t::kScanDone));
        m_host.setCaption(Caption::Label9, "1");
        m_host.setCaption(Caption::Label10, std::to_string(n));
        m_r.complete = true;
    }

    const string& m_path;
    AnalysisHost& m_host;
    FileSystem& m_fs;
    std::unique_ptr<ByteReader> m_in;
    AnalysisResult m_r;
    HeaderBytes m_buf{};
    int32_t m_fileSize = 0;
    int32_t m_headSkip = 0;
    bool m_hasTag = false;
    HeaderFields m_first;
    int m_rate = 0;
    int m_kbps = 0;
    int16_t m_bpf = 0;
    int32_t m_calcSeconds = 0;
};

}  // namespace

AnalysisResult analyse(const std::string& path, AnalysisHost& host, FileSystem& fs) {
    return Analysis(path, host, fs).run();
}

}  // namespace splicora::analysis
