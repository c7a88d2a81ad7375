// The source file as a run of audio frames: the stream model's frames with a
// leading Xing/Info frame set apart (it holds no samples), read frame by frame.
// Audio frame k (from 0) decodes to samples [k * spf, (k + 1) * spf) of the
// decoder's untrimmed output. Frame numbers of the analysis are mapped to
// audio frames by their file positions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "file_io.h"
#include "frame_bits.h"

namespace splicora::gapless {

class SourceStream {
  public:
    // frameIndex: the analysis's 1-based frame positions, ascending. Reads
    // the stream model of the file; fails (error set) when it cannot, or when
    // the first audio frame is not a Layer II or III frame this module can
    // re-encode.
    static std::optional<SourceStream> open(analysis::ByteReader& reader,
                                            const std::vector<int32_t>& frameIndex,
                                            std::string* error);

    int64_t audioFrames() const { return int64_t(m_positions.size()); }
    // 1-based file position of audio frame k.
    int64_t position(int64_t k) const { return m_positions[size_t(k)]; }
    // The first audio frame's header: the stream's format.
    const FrameHeader& format() const { return m_format; }
    int samplesPerFrame() const { return m_format.samplesPerFrame(); }
    bool hasInfoFrame() const { return m_infoPosition > 0; }
    int64_t infoPosition() const { return m_infoPosition; }
    // The analysis's number (from 1) of the frame at audio frame k's position;
    // 0 when the analysis has no frame there.
    int64_t analysisNumber(int64_t k) const;
    // The last audio frame at or before the position of the analysis's frame
    // analysisNumber: -1 for a leading Info frame or a number below 1,
    // audioFrames() past the last audio frame.
    int64_t audioIndex(int64_t analysisNumber) const;
    // Audio frame k's header. Fails when the bytes there are not a frame of
    // the stream's kind (the file changed, or its frames change layer, rate
    // or channels).
    bool readHeader(int64_t k, FrameHeader& header);
    // Audio frame k's bytes and header; fails as readHeader does.
    bool readFrame(int64_t k, std::vector<uint8_t>& bytes, FrameHeader& header);
    // Audio frame k's header and Layer III side information.
    bool readSideInfo(int64_t k, FrameHeader& header, SideInfo& side);
    // The count bytes of main data just before audio frame k's payload, that
    // is, the last payload bytes of the frames before it.
    bool readBytesBefore(int64_t k, int count, std::vector<uint8_t>& out);
    // The 1-based file positions of those bytes, oldest first.
    bool positionsBefore(int64_t k, int count, std::vector<int64_t>& out);
    analysis::ByteReader& reader() { return m_reader; }

  private:
    SourceStream(analysis::ByteReader& reader) : m_reader(reader) {}
    analysis::ByteReader& m_reader;
    std::vector<int64_t> m_positions;
    std::vector<int32_t> m_analysisIndex;
    int64_t m_infoPosition = 0;
    FrameHeader m_format;
};

}  // namespace splicora::gapless
