// The import's output: the head (with the Info frame brought up to date and
// any unused head bytes the new frames took), the new frames, the tail.
#include <algorithm>

#include "../cutsplice/texts.h"
#include "crc16.h"
#include "info_frame.h"
#include "splicer.h"
#include "texts.h"
#include "value_lines.h"

namespace splicora::gapless {

namespace {

// Keeps only the reflected CRC-16 of what is written to it: the music CRC,
// taken through the same patched copy that writes the output.
class CrcWriter : public analysis::ByteWriter {
  public:
    bool write(const uint8_t* data, size_t n) override {
        m_crc = stream::crc16Reflected(std::span(data, n), m_crc);
        return true;
    }
    bool commit() override { return true; }
    void abort() override {}
    uint16_t crc() const { return m_crc; }

  private:
    uint16_t m_crc = 0;
};

}  // namespace

// The Info frame's encoder tag checks the music with a CRC, so it is brought
// up to date (and, when the last new frame grew, the byte counts and the seek
// table); the new Info frame goes into patches.
bool Splicer::updateInfoFrame(Patches& patches, int64_t headEnd, int64_t tailPos, int64_t musicEnd,
                              std::string* reason) {
    SourceStream& src = *m_file;
    analysis::ByteReader& reader = src.reader();
    const int64_t infoPos = src.infoPosition();
    std::vector<uint8_t> info(size_t(src.position(0) - infoPos));
    if (!reader.read(infoPos, info.data(), info.size())) return false;
    const auto meta = stream::findMetadataFrame(info);
    if (!meta) return true;
    stream::MetadataUpdate update;
    if (meta->tag) {
        // The music CRC runs over every audio frame as written.
        CrcWriter crc;
        const int64_t musicStart = src.position(0);
        if (!cutsplice::copyPiece(reader, musicStart, headEnd - musicStart, crc, patches, nullptr,
                                  reason) ||
            !writeNewFrames(crc, reason) ||
            !cutsplice::copyPiece(reader, tailPos, musicEnd - tailPos, crc, patches, nullptr,
                                  reason)) {
            return false;
        }
        update.musicCrc = crc.crc();
        if (m_growth != 0) update.musicLength = uint32_t(meta->tag->musicLength + m_growth);
    }
    if (m_growth != 0) {
        if (meta->bytes) update.bytes = uint32_t(*meta->bytes + m_growth);
        if (meta->tocOffset >= 0) {
            std::vector<int64_t> offsets;
            for (int64_t k = 0; k < src.audioFrames(); ++k) {
                offsets.push_back(src.position(k) - infoPos + (k >= m_tail ? m_growth : 0));
            }
            update.toc = stream::makeSeekTable(offsets, musicEnd - infoPos + m_growth);
        }
    }
    stream::applyMetadataUpdate(info, *meta, update);
    patches.push_back({infoPos, std::move(info)});
    return true;
}

bool Splicer::write(analysis::ByteWriter& out, std::string* error) {
    SourceStream& src = *m_file;
    analysis::ByteReader& reader = src.reader();
    const int64_t n = src.audioFrames();
    Patches patches;
    std::vector<int64_t> at;
    if (!src.positionsBefore(m_first, int(m_headBytes.size()), at)) {
        *error = std::string(texts::kReadFailed);
        return false;
    }
    for (size_t i = 0; i < at.size(); ++i) patches.push_back({at[i], {m_headBytes[i]}});

    const int64_t headEnd = src.position(m_first);
    int64_t musicEnd = reader.size() + 1;  // one past the last audio frame's last byte
    if (FrameHeader last; src.readHeader(n - 1, last)) {
        musicEnd = std::min(musicEnd, src.position(n - 1) + last.size());
    }
    const int64_t tailPos = m_tail < n ? src.position(m_tail) : musicEnd;

    std::string why;
    if (src.hasInfoFrame() && !updateInfoFrame(patches, headEnd, tailPos, musicEnd, &why)) {
        *error = why.empty() ? std::string(texts::kReadFailed) : why;
        return false;
    }

    // Why a copy failed: the reader's words (the source shrank) or the writer's (disk full).
    const auto failed = [&] {
        *error = why.empty() ? cutsplice::writeFailureReason(out) : why;
        return false;
    };
    if (headEnd > 1) {
        m_log.mesOut(std::string(cutsplice::texts::kStep1Start));
        if (!cutsplice::copyPiece(reader, 1, headEnd - 1, out, patches, nullptr, &why)) {
            return failed();
        }
        m_log.mesOut(std::string(cutsplice::texts::kStep1End));
    } else {
        m_log.mesOut(std::string(cutsplice::texts::kStep1Skip));
    }
    m_log.mesOut(std::string(cutsplice::texts::kStep2Start));
    if (!writeNewFrames(out, &why)) return failed();
    m_log.mesOut(std::string(cutsplice::texts::kStep2End));
    if (tailPos <= reader.size()) {
        m_log.mesOut(std::string(cutsplice::texts::kStep3Start));
        if (!analysis::copyRange(reader, tailPos, reader.size() - tailPos + 1, out, &why)) {
            return failed();
        }
    } else {
        m_log.mesOut(std::string(cutsplice::texts::kStep3Skip));
    }
    return true;
}

}  // namespace splicora::gapless
