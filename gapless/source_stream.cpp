/*
 * Builds a frame source over one file from its stream model. It records the positions of all
 * frames after a leading Xing/Info header frame and takes the first audio frame's header as the
 * format every later frame must match. Frames are then read by position on demand, each header
 * checked against that format. The analysis's ascending 1-based frame positions are matched to
 * audio frames by binary search in both directions. The main data a frame borrows is found by
 * walking the payloads of the frames before it backwards.
 */
#include "source_stream.h"

#include <algorithm>

#include "stream.h"
#include "texts.h"

namespace splicora::gapless {

namespace {

// Frames of one kind share version, layer, sample rate and channel mode; bitrate and padding may
// differ between them.
bool sameKind(const FrameHeader& a, const FrameHeader& b) {
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate &&
           a.mono == b.mono;
}

}  // namespace

std::optional<SourceStream> SourceStream::open(analysis::ByteReader& reader,
                                               const std::vector<int32_t>& frameIndex,
                                               std::string* error) {
    const stream::StreamResult model = stream::readStream(reader);
    if (!model.stream) {
        *error = model.error.code == stream::StreamErrorCode::Read ? std::string(texts::kReadFailed)
                                                                   : std::string(texts::kNoFrames);
        return std::nullopt;
    }
    return open(reader, *model.stream, frameIndex, error);
}

std::optional<SourceStream> SourceStream::open(analysis::ByteReader& reader,
                                               const stream::Stream& m,
                                               const std::vector<int32_t>& frameIndex,
                                               std::string* error) {
    SourceStream s(reader);
    // A VBRI frame is decoded as audio here, as the decoder set-up does.
    const bool info = m.hasHeaderFrame() && m.headerFrame()->kind != stream::MetadataKind::Vbri;
    const int64_t first = info ? 1 : 0;
    // At least one audio frame must remain once the header frame is set apart.
    if (first >= m.frameCount()) {
        *error = std::string(texts::kNoFrames);
        return std::nullopt;
    }
    // infoPosition stays 0 when there is no Info frame, which is what hasInfoFrame tests.
    if (info) s.m_infoPosition = m.position(0);
    uint8_t head[4];
    if (!reader.read(m.position(first), head, 4)) {
        *error = std::string(texts::kReadFailed);
        return std::nullopt;
    }
    const auto h = parseHeader(head);
    if (!h) {
        *error = std::string(texts::kUnsupportedFrames);
        return std::nullopt;
    }
    s.m_format = *h;
    s.m_positions.reserve(size_t(m.frameCount() - first));
    for (int64_t i = first; i < m.frameCount(); ++i) s.m_positions.push_back(m.position(i));
    s.m_analysisIndex = frameIndex;
    return s;
}

int64_t SourceStream::analysisNumber(int64_t k) const {
    const auto& idx = m_analysisIndex;
    // Binary search relies on the analysis index being ascending.
    const auto at = std::lower_bound(idx.begin(), idx.end(), position(k));
    return at != idx.end() && *at == position(k) ? (at - idx.begin()) + 1 : 0;
}

int64_t SourceStream::audioIndex(int64_t analysisNumber) const {
    if (analysisNumber < 1) return -1;
    // A number past the analysis's frames, or a source with no audio frames, maps to one past the
    // last audio frame.
    if (analysisNumber > int64_t(m_analysisIndex.size()) || m_positions.empty())
        return audioFrames();
    const int64_t pos = m_analysisIndex[size_t(analysisNumber - 1)];
    if (pos > m_positions.back()) return audioFrames();
    // upper_bound minus one gives the last audio frame starting at or before pos. A pos before the
    // first audio frame, such as a leading Info frame's, gives -1.
    return std::upper_bound(m_positions.begin(), m_positions.end(), pos) - m_positions.begin() - 1;
}

bool SourceStream::readHeader(int64_t k, FrameHeader& header) {
    uint8_t head[4];
    if (!m_reader.read(position(k), head, 4)) return false;
    const auto h = parseHeader(head);
    if (!h || !sameKind(*h, m_format)) return false;
    header = *h;
    return true;
}

bool SourceStream::readFrame(int64_t k, std::vector<uint8_t>& bytes, FrameHeader& header) {
    if (!readHeader(k, header)) return false;
    bytes.assign(size_t(header.size()), 0);
    // Exact up to the end the file had when it was opened (a last frame cut
    // short reads as zeros past it): a source shortened meanwhile fails here,
    // with the reader saying so.
    const int64_t inFile = std::min<int64_t>(header.size(), m_reader.size() - position(k) + 1);
    // A frame lying wholly past the end reads as all zeros.
    return inFile <= 0 || m_reader.readExact(position(k), bytes.data(), size_t(inFile));
}

bool FrameSource::readSideInfo(int64_t k, FrameHeader& header, SideInfo& side) {
    std::vector<uint8_t> bytes;
    if (!readFrame(k, bytes, header)) return false;
    const auto s = parseSideInfo(header, bytes.data(), bytes.size());
    if (!s) return false;
    side = *s;
    return true;
}

bool SourceStream::positionsBefore(int64_t k, int count, std::vector<int64_t>& out) {
    // The vector is filled from the back, so it comes out oldest first.
    out.assign(size_t(count), 0);
    int left = count;
    FrameHeader h;
    for (int64_t j = k - 1; j >= 0 && left > 0; --j) {
        if (!readHeader(j, h)) return false;
        // Only payload bytes count; the header and side information of each earlier frame are
        // skipped.
        const int begin = h.headerSize() + h.sideInfoSize();
        // Walk this frame's payload backwards from its last byte.
        for (int at = h.size() - 1; at >= begin && left > 0; --at) {
            // Example: count 3, frame j at 1000 of size 417 gives 1416, 1415 and 1414 in out[2],
            // out[1] and out[0].
            out[size_t(--left)] = position(j) + at;
        }
    }
    // Fails when the frames before k hold fewer than count payload bytes in total.
    return left == 0;
}

bool SourceStream::readBytesBefore(int64_t k, int count, std::vector<uint8_t>& out) {
    std::vector<int64_t> at;
    if (!positionsBefore(k, count, at)) return false;
    out.resize(at.size());
    for (size_t i = 0; i < at.size(); ++i) {
        // Reads one byte per position, since the bytes can span several frames with headers
        // between them.
        if (!m_reader.read(at[i], &out[i], 1)) return false;
    }
    return true;
}

}  // namespace splicora::gapless
