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
#include "stream.h"

namespace splicora::gapless {

// A run of Layer II or III audio frames of one kind, read frame by frame:
// a file's frames, or an edit's output made of several files' frames.
// Audio frame k (from 0) decodes to samples [k * spf, (k + 1) * spf) of the
// decoder's untrimmed output.
class FrameSource {
  public:
    virtual ~FrameSource() = default;
    virtual int64_t audioFrames() const = 0;
    // The first audio frame's header: the frames' format.
    virtual const FrameHeader& format() const = 0;
    int samplesPerFrame() const { return format().samplesPerFrame(); }
    // Audio frame k's header. Fails when the bytes there are not a frame of
    // the stream's kind (the file changed, or its frames change layer, rate
    // or channels).
    virtual bool readHeader(int64_t k, FrameHeader& header) = 0;
    // Audio frame k's bytes and header; fails as readHeader does.
    virtual bool readFrame(int64_t k, std::vector<uint8_t>& bytes, FrameHeader& header) = 0;
    // Audio frame k's header and Layer III side information.
    bool readSideInfo(int64_t k, FrameHeader& header, SideInfo& side);
    // The count bytes of main data just before audio frame k's payload, that
    // is, the last payload bytes of the frames before it in its own file.
    virtual bool readBytesBefore(int64_t k, int count, std::vector<uint8_t>& out) = 0;
    // The 1-based file positions of those bytes, oldest first.
    virtual bool positionsBefore(int64_t k, int count, std::vector<int64_t>& out) = 0;
    // Why the last read failed, in the reader's words; empty when not known.
    virtual std::string readError() const = 0;
};

class SourceStream : public FrameSource {
  public:
    // frameIndex: the analysis's 1-based frame positions, ascending. Reads
    // the stream model of the file; fails (error set) when it cannot, or when
    // the first audio frame is not a Layer II or III frame this module can
    // re-encode.
    static std::optional<SourceStream> open(analysis::ByteReader& reader,
                                            const std::vector<int32_t>& frameIndex,
                                            std::string* error);
    // The same from a stream model already read from reader.
    static std::optional<SourceStream> open(analysis::ByteReader& reader,
                                            const stream::Stream& model,
                                            const std::vector<int32_t>& frameIndex,
                                            std::string* error);

    int64_t audioFrames() const override { return int64_t(m_positions.size()); }
    // 1-based file position of audio frame k.
    int64_t position(int64_t k) const { return m_positions[size_t(k)]; }
    // The first audio frame's header: the stream's format.
    const FrameHeader& format() const override { return m_format; }
    bool hasInfoFrame() const { return m_infoPosition > 0; }
    int64_t infoPosition() const { return m_infoPosition; }
    // The analysis's number (from 1) of the frame at audio frame k's position;
    // 0 when the analysis has no frame there.
    int64_t analysisNumber(int64_t k) const;
    // The last audio frame at or before the position of the analysis's frame
    // analysisNumber: -1 for a leading Info frame or a number below 1,
    // audioFrames() past the last audio frame.
    int64_t audioIndex(int64_t analysisNumber) const;
    bool readHeader(int64_t k, FrameHeader& header) override;
    bool readFrame(int64_t k, std::vector<uint8_t>& bytes, FrameHeader& header) override;
    bool readBytesBefore(int64_t k, int count, std::vector<uint8_t>& out) override;
    bool positionsBefore(int64_t k, int count, std::vector<int64_t>& out) override;
    std::string readError() const override { return m_reader.error(); }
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
