#include "source_stream.h"

#include "info_frame.h"
#include "mpeg_frame.h"
#include "texts.h"

namespace splicora::gapless {

namespace {

// A Xing/Info frame holds no samples: decoders skip it.
bool isInfoFrame(const uint8_t* frame, size_t n) {
    const auto m = stream::findMetadataFrame(std::span<const uint8_t>(frame, n));
    return m && m->kind != stream::MetadataKind::Vbri;
}

bool sameKind(const FrameHeader& a, const FrameHeader& b) {
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate &&
           a.mono == b.mono;
}

}  // namespace

std::optional<SourceStream> SourceStream::open(analysis::ByteReader& reader,
                                               const std::vector<int32_t>& frameIndex,
                                               std::string* error) {
    SourceStream s(reader);
    if (frameIndex.empty()) {
        *error = std::string(texts::kNoFrames);
        return std::nullopt;
    }
    size_t first = 0;
    // The whole first frame: its Xing/Info header runs far into it.
    std::vector<uint8_t> buf(4);
    if (!reader.read(frameIndex[0], buf.data(), buf.size())) {
        *error = std::string(texts::kReadFailed);
        return std::nullopt;
    }
    if (const auto first = stream::parseFrameHeader(buf)) buf.resize(size_t(first->length));
    if (!reader.read(frameIndex[0], buf.data(), buf.size())) {
        *error = std::string(texts::kReadFailed);
        return std::nullopt;
    }
    if (isInfoFrame(buf.data(), buf.size())) {
        s.m_infoPosition = frameIndex[0];
        first = 1;
    }
    if (first >= frameIndex.size()) {
        *error = std::string(texts::kNoFrames);
        return std::nullopt;
    }
    if (!reader.read(frameIndex[first], buf.data(), 4)) {
        *error = std::string(texts::kReadFailed);
        return std::nullopt;
    }
    const auto h = parseHeader(buf.data());
    if (!h) {
        *error = std::string(texts::kUnsupportedFrames);
        return std::nullopt;
    }
    s.m_format = *h;
    s.m_positions.assign(frameIndex.begin() + std::ptrdiff_t(first), frameIndex.end());
    return s;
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
    bytes.resize(size_t(header.size()));
    return m_reader.read(position(k), bytes.data(), bytes.size());
}

bool SourceStream::readSideInfo(int64_t k, FrameHeader& header, SideInfo& side) {
    std::vector<uint8_t> bytes;
    if (!readFrame(k, bytes, header)) return false;
    const auto s = parseSideInfo(header, bytes.data(), bytes.size());
    if (!s) return false;
    side = *s;
    return true;
}

bool SourceStream::positionsBefore(int64_t k, int count, std::vector<int64_t>& out) {
    out.assign(size_t(count), 0);
    int left = count;
    FrameHeader h;
    for (int64_t j = k - 1; j >= 0 && left > 0; --j) {
        if (!readHeader(j, h)) return false;
        const int begin = h.headerSize() + h.sideInfoSize();
        // Walk this frame's payload backwards from its last byte.
        for (int at = h.size() - 1; at >= begin && left > 0; --at) {
            out[size_t(--left)] = position(j) + at;
        }
    }
    return left == 0;
}

bool SourceStream::readBytesBefore(int64_t k, int count, std::vector<uint8_t>& out) {
    std::vector<int64_t> at;
    if (!positionsBefore(k, count, at)) return false;
    out.resize(at.size());
    for (size_t i = 0; i < at.size(); ++i) {
        if (!m_reader.read(at[i], &out[i], 1)) return false;
    }
    return true;
}

}  // namespace splicora::gapless
