// The healed output as written: the first input's ID3v2 tag, a header frame
// of its own (Layer III), the inputs' frames copied with the re-encoded runs
// in their places, the tags after the first input's audio.
#include <algorithm>

#include "crc16.h"
#include "header_frame.h"
#include "heal_engine.h"
#include "info_frame.h"
#include "piece_copy.h"

namespace splicora::gapless {

namespace {

constexpr int64_t kProgressStep = 1 << 20;  // bytes between two progress reports

// The audio frames on their way out: counted, checked by the music CRC,
// stopped on request, handed on to target (none in a counting pass).
class BodyWriter : public analysis::ByteWriter {
  public:
    // The expected byte count is raised to at least 1 so the progress fraction never divides by
    // zero, even for an empty plan.
    BodyWriter(analysis::ByteWriter* target, const HealOptions& options, int64_t expected)
        : m_target(target), m_options(options), m_expected(std::max<int64_t>(expected, 1)) {}
    // Order matters: a cancel request stops the write before any byte goes out, and the hook sees
    // the offset where these bytes begin before the count moves past them.
    bool write(const uint8_t* data, size_t n) override {
        if (m_options.cancel && m_options.cancel->load()) {
            m_stopped = true;
            return false;
        }
        if (m_target && !m_target->write(data, n)) return false;
        if (onWrite) onWrite(m_count);
        // CRC and count cover every byte, with or without a target, so a counting pass yields the
        // same totals and CRC as the real one.
        m_crc = stream::crc16Reflected(std::span(data, n), m_crc);
        m_count += int64_t(n);
        // Progress is reported only when there is a target, at most once per step and capped at
        // 1.0; since m_nextReport starts at 0, the first write always reports.
        if (m_target && m_options.progress && m_count >= m_nextReport) {
            m_options.progress(std::min(1.0, double(m_count) / double(m_expected)));
            m_nextReport = m_count + kProgressStep;
        }
        return true;
    }
    bool commit() override { return true; }
    void abort() override {}
    std::string error() const override { return m_target ? m_target->error() : std::string(); }

    // Called before each write with the bytes written so far.
    std::function<void(int64_t)> onWrite;
    int64_t count() const { return m_count; }
    uint16_t crc() const { return m_crc; }
    bool stopped() const { return m_stopped; }

  private:
    analysis::ByteWriter* m_target;
    const HealOptions& m_options;
    int64_t m_expected;
    int64_t m_count = 0;
    int64_t m_nextReport = 0;
    uint16_t m_crc = 0;
    bool m_stopped = false;
};

}  // namespace

std::optional<HealError> writeHealed(analysis::ByteWriter& out, std::vector<HealInput>& inputs,
                                     const EditPlan& plan, PlannedFrames& frames,
                                     std::vector<HealedRun>& runs, const HealOptions& options,
                                     HealReport& report) {
    // The first input supplies the tag, the header frame, the samples per frame and the layer for
    // the whole output, so inputs must not be empty.
    HealInput& first = inputs[0];
    const stream::Stream& model = *first.model;
    const int spf = first.frames->samplesPerFrame();
    const bool layer3 = first.frames->format().layer == 3;
    const auto readFailed = [&](const HealInput& in) {
        // The input's index comes from its address, so in must be an element of inputs.
        return HealError{HealError::Kind::Read, in.reader->error(), size_t(&in - inputs.data())};
    };
    const auto writeFailed = [&](std::string why) {
        return HealError{HealError::Kind::Write, why.empty() ? out.error() : why};
    };

    // The head bytes a run's new frames take lie in the copied frames just
    // before it, in the same input.
    std::vector<std::vector<cutsplice::Patch>> patches(inputs.size());
    for (HealedRun& r : runs) {
        const std::vector<uint8_t>& head = r.splicer->headBytes();
        if (head.empty()) continue;
        const int64_t k = r.splicer->m_first;
        // Head bytes must go into copied frames of the same input just before the run; a run at
        // output frame 0 or at a part's first frame has none, so it fails with an empty message.
        if (k == 0 || &frames.partOf(k - 1) != &frames.partOf(k)) {
            return HealError{HealError::Kind::Encode, {}};
        }
        std::vector<int64_t> at;
        if (!frames.positionsBefore(k, int(head.size()), at)) return readFailed(first);
        // Each head byte becomes a one-byte patch of the input that the run's part copies.
        for (size_t i = 0; i < at.size(); ++i)
            patches[size_t(frames.partOf(k).input)].push_back({at[i], {head[i]}});
    }
    // Each input's patches are sorted by file position before copyPiece gets them.
    for (auto& p : patches)
        std::sort(p.begin(), p.end(), [](const auto& a, const auto& b) { return a.pos < b.pos; });

    std::vector<uint8_t> tag(size_t(model.tags().id3v2Length));
    // The tag is read from position 1, the file's first byte, since reader positions count from 1.
    if (!tag.empty() && !first.reader->readExact(1, tag.data(), tag.size())) return readFailed(first);
    if (!tag.empty() && !plan.removed.empty())
        tag = chaptersAfterDelete(tag, plan.removed, first.frames->format().sampleRate);

    std::vector<uint8_t> header;
    if (layer3) {
        // The header claims one bitrate only if each part's input has constant bitrate equal to
        // the first input's, and no run fell back to changing slot bitrates.
        bool oneBitrate = true;
        for (const Part& p : plan.parts) {
            const stream::Stream& m = *inputs[size_t(p.input)].model;
            oneBitrate = oneBitrate && !m.vbr() && m.bitrateKbps() == model.bitrateKbps();
        }
        for (const HealedRun& r : runs)
            oneBitrate = oneBitrate && r.splicer->m_fallback != Fallback::Bitrate;
        std::vector<uint8_t> meta;
        if (model.hasHeaderFrame()) {
            meta.resize(size_t(model.size(0)));
            if (!first.reader->readExact(model.position(0), meta.data(), meta.size()))
                return readFailed(first);
        }
        uint8_t audioHeader[4];
        if (!first.reader->readExact(first.position(0), audioHeader, 4)) return readFailed(first);
        header = stream::makePieceHeader(std::span<const uint8_t, 4>(audioHeader), oneBitrate,
                                         model.hasHeaderFrame() ? &*model.headerFrame() : nullptr,
                                         meta);
    }

    // The frames at each percent of the output, for the seek table; the
    // frames after each seam, for the report.
    std::vector<int64_t> tocFrames, tocOffsets(100, 0);
    // Entry i is the frame at i percent, e.g. 250 frames give 0, 2, 5, 7, ...; with fewer than 100
    // frames, entries repeat.
    for (int64_t i = 0; i < 100; ++i) tocFrames.push_back(i * plan.frames / 100);
    std::vector<int64_t> seamOffsets(plan.seams.size() + 1, 0);
    const auto noteFrame = [&](int64_t k, int64_t offset) {
        // Several percents can fall on one frame, so every equal entry gets this frame's offset.
        for (auto it = std::lower_bound(tocFrames.begin(), tocFrames.end(), k);
             it != tocFrames.end() && *it == k; ++it)
            tocOffsets[size_t(it - tocFrames.begin())] = offset;
        for (size_t i = 0; i < plan.seams.size(); ++i)
            if (plan.seams[i].sample == k * spf) seamOffsets[i] = offset;
    };

    // Bytes of the copied input frames, as a progress estimate; re-encoded runs may differ in
    // size.
    int64_t expected = 0;
    for (const Part& p : plan.parts) {
        const HealInput& in = inputs[size_t(p.input)];
        expected += in.position(p.inFirst + p.outEnd - p.outFirst) - in.position(p.inFirst);
    }

    // Copies output frames [from, to), all of them copied ones.
    std::string reason;
    const auto copy = [&](BodyWriter& body, int64_t from, int64_t to) -> bool {
        while (from < to) {
            const Part& p = frames.partOf(from);
            HealInput& in = inputs[size_t(p.input)];
            // One copyPiece per stretch that stays inside one part, so a copy spanning parts
            // splits at outEnd.
            const int64_t end = std::min(to, p.outEnd);
            const int64_t a = frames.inputFrame(from), b = a + (end - from);
            const int64_t pos = in.position(a);
            const int64_t base = body.count();
            for (int64_t k = from; k < end; ++k)
                noteFrame(k, base + in.position(frames.inputFrame(k)) - pos);
            if (!cutsplice::copyPiece(*in.reader, pos, in.position(b) - pos, body,
                                      patches[size_t(p.input)], nullptr, &reason))
                return false;
            from = end;
        }
        return true;
    };
    const auto writeBody = [&](BodyWriter& body) -> bool {
        int64_t k = 0;
        for (HealedRun& r : runs) {
            Splicer& s = *r.splicer;
            // Copied frames up to the run, then its new frames, then copying resumes at the run's
            // tail.
            if (!copy(body, k, s.m_first)) return false;
            int64_t next = s.m_first;
            // Each write of new frames is noted as the next output frame from m_first on; next is
            // captured by reference, so it counts across calls.
            body.onWrite = [&](int64_t offset) { noteFrame(next++, offset); };
            const bool ok = s.writeNewFrames(body, &reason);
            // Cleared so the copies that follow note their frames only through copy.
            body.onWrite = nullptr;
            if (!ok) return false;
            k = s.m_tail;
        }
        return copy(body, k, plan.frames);
    };
    const auto bodyFailed = [&](const BodyWriter& body) {
        if (body.stopped()) return HealError{HealError::Kind::Stopped, {}};
        return writeFailed(reason);
    };

    const int64_t headerAt = int64_t(tag.size()) + 1;
    // A writer that can rewrite gets the unfilled header now and the filled one later at headerAt,
    // after a single pass.
    const bool rewrite = !header.empty() && out.canRewrite();
    std::optional<BodyWriter> counted;
    if (!header.empty() && !rewrite) {
        // A writer that cannot go back: the counts first, in a pass that writes nothing.
        counted.emplace(nullptr, options, expected);
        if (!writeBody(*counted)) return bodyFailed(*counted);
    }
    // The header is written unfilled here; without rewrite, the counting pass has already filled
    // tocOffsets and seamOffsets, which the real pass then sets to the same values again.
    if (!out.write(tag.data(), tag.size()) || !out.write(header.data(), header.size()))
        return writeFailed({});
    BodyWriter body(&out, options, expected);
    if (!writeBody(body)) return bodyFailed(body);
    // Everything after the first input's last audio frame, such as trailing tags, is copied
    // through.
    const int64_t audioEnd = int64_t(first.model->framesEnd()) + 1;
    if (audioEnd <= first.reader->size() &&
        !analysis::copyRange(*first.reader, audioEnd, first.reader->size() - audioEnd + 1, out,
                             &reason))
        return writeFailed(reason);

    // Delay is playStart minus kDecoderDelay, clamped to what the tag field holds, e.g. playStart
    // below kDecoderDelay gives 0.
    const int delay = int(std::clamp<int64_t>(plan.playStart - stream::kDecoderDelay, 0,
                                              stream::kMaxTagField));
    // Padding is the untrimmed length plus kDecoderDelay minus playEnd, clamped the same way.
    const int padding = int(std::clamp<int64_t>(
        plan.frames * spf + stream::kDecoderDelay - plan.playEnd, 0, stream::kMaxTagField));
    if (!header.empty()) {
        // Counts come from the counting pass when there was one, otherwise from the real pass.
        const BodyWriter& counts = counted ? *counted : body;
        stream::PieceCounts c;
        c.frames = uint32_t(plan.frames);
        c.audioBytes = counts.count();
        c.toc = stream::makeSeekTable(tocOffsets, counts.count());
        c.musicCrc = counts.crc();
        c.encoderDelay = delay;
        c.encoderPadding = padding;
        stream::fillPieceHeader(header, c);
        if (rewrite && !out.rewrite(headerAt, header.data(), header.size())) return writeFailed({});
        // The sample count follows the clamped delay and padding as written, so it can differ from
        // playEnd - playStart when a clamp bites.
        report.samples = plan.frames * spf - delay - padding;
    } else {
        report.samples = plan.playEnd - plan.playStart;
    }

    const int64_t audioStart = headerAt + int64_t(header.size());
    const double rate = first.frames->format().sampleRate;
    // Gives the frame count of the first run covering the seam, or the start when atStart; an
    // unhealed seam gives 0.
    const auto healed = [&](size_t seam, bool atStart) -> int64_t {
        for (const HealedRun& r : runs)
            if ((atStart && r.run.atStart) || (!atStart && seam >= r.run.firstSeam && seam < r.run.endSeam))
                return r.splicer->m_tail - r.splicer->m_first;
        return 0;
    };
    if (plan.healStart) report.seams.push_back({audioStart, 0.0, healed(0, true), 0});
    for (size_t i = 0; i < plan.seams.size(); ++i) {
        const Seam& s = plan.seams[i];
        // A seam's time is in seconds after the first played sample, never negative.
        report.seams.push_back({audioStart + seamOffsets[i],
                                double(std::max<int64_t>(0, s.sample - plan.playStart)) / rate,
                                healed(i, false), s.overlap});
    }
    return std::nullopt;
}

}  // namespace splicora::gapless
