#include "walk_edit.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

#include "crc_delta.h"
#include "frame_heads.h"
#include "info_frame.h"

namespace splicora::level {

namespace {

// The copy is started on its way to the disk every this many bytes.
constexpr int64_t kWriteOutBytes = int64_t{8} << 20;
// A frame the walk has yet to tell of may start in the last bytes it was
// given, fewer than a header's four: it learns of the frame with the next chunk.
constexpr int64_t kHeaderBytes = 4;

// Takes the walk's frames and chunks: holds the bytes from the first frame
// not yet whole, edits each frame once all of it has been read (a frame the
// end of the audio cuts off is never whole, and the stream leaves it out),
// and passes on everything before.
class WalkingEditor {
  public:
    WalkingEditor(analysis::ByteReader& reader, const SpanFromClock& span, int steps,
                  LevelEdit& out, EditSinks& sinks)
        : m_reader(reader),
          m_span(span),
          m_steps([steps](int64_t) { return std::optional<int>(steps); }),
          m_editor(m_steps, out),
          m_sinks(sinks) {}

    void frame(int64_t offset, const stream::FrameHeader& header) {
        m_frames.push_back({offset, header});
    }

    void bytes(int64_t offset, std::span<const uint8_t> chunk) {
        if (m_bytesAt < 0) {
            // What lies before the first frame (a leading tag) goes first.
            m_bytesAt = offset;
            if (offset > 0) copyFromSource(0, offset);
        }
        m_bytes.insert(m_bytes.end(), chunk.begin(), chunk.end());
        const int64_t read = m_bytesAt + static_cast<int64_t>(m_bytes.size());
        while (!m_frames.empty() && m_frames.front().offset + m_frames.front().header.length <= read) {
            take(m_frames.front());
            m_frames.pop_front();
        }
        // Everything before the first frame still to come whole is done.
        passOn(m_frames.empty() ? std::max(m_bytesAt, read - (kHeaderBytes - 1))
                                : m_frames.front().offset);
    }

    // After the walk: the bytes held (a cut-off frame) and those behind the
    // audio (trailing tags) go as they are; the span and the tag change are
    // settled against the whole stream.
    void finish(const stream::Stream& s, WalkedEdit& result, LevelEdit& out) {
        if (m_bytesAt < 0) return;
        const int64_t read = m_bytesAt + static_cast<int64_t>(m_bytes.size());
        passOn(read);
        if (read < m_reader.size()) copyFromSource(read, m_reader.size() - read);
        result.plan = m_plan;
        result.edited = {m_range.from, std::min(m_range.to, s.frameCount())};
        if (m_delta && s.hasEncoderTag()) {
            m_delta->endBy(static_cast<int64_t>(s.framesEnd()) + 1);
            bool readOk = true;
            out.tagChange = tagChange(m_reader, s, *m_delta, readOk);
            if (!readOk) result.plan = PlanResult::ReadFailed;
        }
    }

  private:
    struct Frame {
        int64_t offset;
        stream::FrameHeader header;
    };

    // The whole frame at f, next in the stream: the first one tells the
    // clock and the span; a frame of the span gets its head edited.
    void take(const Frame& f) {
        const int64_t index = m_taken++;
        if (f.offset < m_bytesAt) {  // passed on already: the walk broke its own order
            m_plan = PlanResult::ReadFailed;
            return;
        }
        const std::span<uint8_t> bytes(m_bytes.data() + (f.offset - m_bytesAt),
                                       static_cast<size_t>(f.header.length));
        if (index == 0) start(f, bytes);
        if (m_plan != PlanResult::Ok || index < m_range.from || index >= m_range.to) return;
        const size_t length = *HeadEditor::headLength(f.header);
        m_editor.editAndTell(bytes.first(std::min(length, bytes.size())), f.header, f.offset + 1,
                             m_delta, m_sinks.heads);
    }

    void start(const Frame& first, std::span<const uint8_t> bytes) {
        if (!HeadEditor::headLength(first.header)) {
            m_plan = PlanResult::NotLayer3;
            return;
        }
        const std::optional<stream::MetadataFrame> header = stream::findMetadataFrame(bytes);
        const stream::FrameClock clock = stream::clockOf(first.header, header);
        m_range = m_span(clock);
        m_range.from = std::max(m_range.from, clock.firstAudioFrame);
        if (header && header->tag)
            m_delta = musicCrcDelta(first.offset + 1, first.header.length, *header->tag,
                                    std::numeric_limits<int64_t>::max());
    }

    // Writes the held bytes before offset on.
    void passOn(int64_t offset) {
        const auto n = static_cast<size_t>(offset - m_bytesAt);
        if (n == 0) return;
        write(m_bytes.data(), n);
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(n));
        m_bytesAt = offset;
    }

    void write(const uint8_t* data, size_t n) {
        analysis::ByteWriter* copy = m_sinks.copy;
        if (!copy || !m_sinks.copyError.empty()) return;
        if (!copy->write(data, n)) m_sinks.copyError = copy->error();
        m_written += static_cast<int64_t>(n);
        // The disk writes the copy out while the rest is edited.
        if (m_written - m_writtenOut >= kWriteOutBytes) {
            copy->startWriteOut();
            m_writtenOut = m_written;
        }
    }

    // Copies count bytes of the source from offset on, unchanged.
    void copyFromSource(int64_t offset, int64_t count) {
        if (!m_sinks.copy || !m_sinks.copyError.empty()) return;
        std::string reason;
        if (!analysis::copyRange(m_reader, offset + 1, count, *m_sinks.copy, &reason))
            m_sinks.copyError = reason;
        m_written += count;
    }

    analysis::ByteReader& m_reader;
    const SpanFromClock& m_span;
    GranuleSteps m_steps;
    HeadEditor m_editor;
    EditSinks& m_sinks;
    PlanResult m_plan = PlanResult::Ok;
    FrameSpan m_range;
    std::optional<CrcDelta> m_delta;
    std::deque<Frame> m_frames;   // found, not yet whole
    std::vector<uint8_t> m_bytes;  // read, not yet passed on
    int64_t m_bytesAt = -1;        // the offset of m_bytes[0]; -1 before the first chunk
    int64_t m_taken = 0;           // frames taken
    int64_t m_written = 0, m_writtenOut = 0;
};

}  // namespace

WalkedEdit editWhileWalking(analysis::ByteReader& reader, const SpanFromClock& span, int steps,
                            LevelEdit& out, EditSinks& sinks) {
    out = {};
    WalkingEditor editor(reader, span, steps, out, sinks);
    stream::ScanHooks hooks;
    hooks.frame = [&editor](int64_t offset, const stream::FrameHeader& h) { editor.frame(offset, h); };
    hooks.bytes = [&editor](int64_t offset, std::span<const uint8_t> b) { editor.bytes(offset, b); };
    WalkedEdit result;
    result.read = stream::readStream(reader, hooks);
    if (result.read.stream) editor.finish(*result.read.stream, result, out);
    return result;
}

}  // namespace splicora::level
