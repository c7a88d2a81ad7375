/*
 * Plans and carries out the write-back of an edited cut into its source as head, edited audio and
 * tail, then reports what changed. planWriteBack runs first: it lays the source's own header frame
 * back over the cut, finds the output header to correct, and for Layer III records the seams and
 * any silencing patches. prepareHeaderUpdate then either starts the header correction in the
 * background or plans it at once as one more patch. The three copies lay the source and cut patch
 * lists over the bytes and fill headWalk and editedWalk, which reportWriteBack turns into seam
 * times. finishHeaderUpdate must follow the copies, since it overwrites bytes already written.
 */
#include "write_back.h"

#include <algorithm>
#include <charconv>

#include "header.h"
#include "seam_report.h"
#include "texts.h"

namespace splicora::cutsplice {

namespace {

// Maps a metadata frame kind to its display name; a value outside the three named kinds falls back
// to the Info name.
std::string_view frameName(stream::MetadataKind kind) {
    switch (kind) {
        case stream::MetadataKind::Xing:
            return texts::kXingFrame;
        case stream::MetadataKind::Info:
            return texts::kInfoFrame;
        case stream::MetadataKind::Vbri:
            return texts::kVbriFrame;
    }
    return texts::kInfoFrame;
}

// Same for trailing tags; a kind not named here falls back to the ID3v1 name.
std::string_view tagName(stream::TrailingKind kind) {
    switch (kind) {
        case stream::TrailingKind::Id3v1:
            return texts::kId3v1Tag;
        case stream::TrailingKind::Apev2:
            return texts::kApev2Tag;
        case stream::TrailingKind::Lyrics3:
            return texts::kLyrics3Tag;
        case stream::TrailingKind::Id3v2Footer:
            return texts::kTrailingId3v2Tag;
    }
    return texts::kId3v1Tag;
}

// Puts a byte count between the open and close texts after a name, for the left-out line.
std::string withBytes(std::string_view name, int64_t bytes) {
    return std::string(name) + std::string(texts::kBytesOpen) + std::to_string(bytes) +
           std::string(texts::kBytesClose);
}

// Milliseconds with one decimal, whatever the process's locale.
std::string milliseconds(int samples, int rate) {
    char text[32];
    // 1000.0 makes the division floating point, and fixed with precision 1 rounds, so 576 samples
    // at 44100 Hz (13.06 ms) come out as 13.1.
    const auto r = std::to_chars(text, text + sizeof text, 1000.0 * samples / rate,
                                 std::chars_format::fixed, 1);
    // to_chars writes no terminator, so the text ends at r.ptr.
    return std::string(text, r.ptr);
}

}  // namespace

bool planWriteBack(analysis::ByteReader& source, analysis::ByteReader& cut,
                   const ReplaceOptions& options, WriteBackPlan& plan) {
    // The source's own header frame goes back over the recounted one a cut
    // from it was given; a correction of the header is laid over it later.
    if (plan.audio.metadataRestored)
        plan.cutPatches.push_back({plan.audio.start, plan.audio.metadataFrame->bytes});
    // The helpers clear ok on a read failure, and their returned value is not used then.
    bool ok = true;
    // headerTarget stays empty when there is no header to correct, and prepareHeaderUpdate then
    // does nothing.
    plan.headerTarget = findHeaderTarget(source, plan.layout, plan.audio, ok);
    if (!ok) return false;

    // The source's first audio frame decides the layer; no frame there counts as not Layer III.
    const auto first = readFrameAt(source, plan.layout.firstAudio, ok);
    if (!ok) return false;
    plan.layer3 = first && first->header.layer == 3;
    // Other layers return with no seams recorded, so reportWriteBack logs no seam lines for them.
    if (!plan.layer3) return true;

    // A seam's frames that reach back across it, when the bytes they reach
    // are not the ones they were encoded against; silenced on request.
    const auto addSeam = [&](int number, analysis::ByteReader& r, int64_t from, int64_t end,
                             const auto& differs, std::vector<Patch>& patches) {
        // An empty optional is a read failure and fails the whole plan.
        const auto reaching = framesReachingBack(r, from, end);
        if (!reaching) return false;
        WriteBackPlan::Seam seam;
        seam.number = number;
        // Only a seam with reaching frames asks whether the bytes before it changed; with none, or
        // unchanged bytes, the seam is still recorded with an empty list and reported with zero
        // frames.
        if (!reaching->positions.empty()) {
            const std::optional<bool> different = differs(reaching->reach);
            if (!different) return false;
            if (*different) seam.reaching = reaching->positions;
        }
        // Silencing patches go into the list of the input the frames live in: the cut for seam 1,
        // the source for seam 2.
        if (options.repairSeams && !seam.reaching.empty()) {
            auto silencing = silencingPatches(r, seam.reaching);
            if (!silencing) return false;
            patches.insert(patches.end(), silencing->begin(), silencing->end());
            seam.silenced = true;
        }
        plan.seams.push_back(std::move(seam));
        return true;
    };
    // The start check compares the whole edited start, so it ignores the reach.
    const auto startDiffers = [&](int) {
        return editedStartDiffers(cut, plan.audio, source, plan.layout);
    };
    const auto endDiffers = [&](int reach) {
        return editedEndDiffers(cut, plan.audio, source, plan.layout, reach);
    };
    // Seam 1 exists only when the source has a head before startPos (positions start at 1); it is
    // searched in the cut's audio from firstAudio up to audio.end.
    if (plan.layout.startPos > 1 &&
        !addSeam(1, cut, plan.audio.firstAudio, plan.audio.end, startDiffers, plan.cutPatches))
        return false;
    // Seam 2 exists only when the tail has at least one byte; size + 1 is one past the last
    // 1-based position.
    if (plan.layout.tailPos <= source.size() &&
        !addSeam(2, source, plan.layout.tailPos, source.size() + 1, endDiffers, plan.sourcePatches))
        return false;
    return true;
}

bool prepareHeaderUpdate(analysis::ByteReader& source, analysis::ByteReader& cut, bool rewrite,
                         WriteBackPlan& plan) {
    // Nothing to correct: no background plan starts and no patch is added.
    if (!plan.headerTarget) return true;
    // Built from the patch lists as they stand, so this must run after planWriteBack has added the
    // metadata and silencing patches.
    const InputPatches patches{plan.sourcePatches, plan.cutPatches};
    if (rewrite) {
        // When start gives nothing back, control falls through to planning here, before the
        // copies.
        plan.pendingHeader = BackgroundHeaderPlan::start(source, cut, plan.layout, plan.audio,
                                                         *plan.headerTarget, patches);
        if (plan.pendingHeader) return true;
    }
    const HeaderPlan header =
        planHeaderUpdate(source, cut, plan.layout, plan.audio, *plan.headerTarget, patches);
    if (!header.readOk) return false;
    plan.header = header.update;
    // Dropped only on this path; the background path keeps it because finishHeaderUpdate needs it
    // to place the overwrite.
    plan.headerTarget.reset();
    // The correction becomes an ordinary patch, pushed last into the list of the input that holds
    // the header.
    if (plan.header)
        (plan.header->inCut ? plan.cutPatches : plan.sourcePatches).push_back(plan.header->patch);
    return true;
}

bool copyHead(analysis::ByteReader& source, WriteBackPlan& plan, analysis::ByteWriter& out,
              std::string* reason) {
    // The head is positions 1 .. end - 1.
    const int64_t end = plan.layout.startPos;
    // The head's audio starts after its first frame when that is a metadata frame.
    // Without a frame where the source starts (a RIFF wrapper, say) the walk
    // starts at its first byte and finds the frames on its own.
    int64_t walkFrom = end;
    // No frame where the source starts: the whole head is walked, and the first copy below gets a
    // length of 0.
    if (plan.layer3 && !plan.layout.firstFrame) walkFrom = 1;
    // A first frame inside the head is copied unwalked, so a metadata frame's bytes are not
    // counted as audio; startPos 5000 with a 417-byte metadata frame at 1 gives walkFrom 418, so
    // bytes 1..417 are copied plain and 418..4999 walked.
    if (plan.layer3 && plan.layout.firstFrame && plan.layout.firstFrame->pos < end) {
        const FrameAt& f = *plan.layout.firstFrame;
        walkFrom = std::min(end, f.metadata ? f.pos + f.header.length : f.pos);
    }
    // walkFrom == end means no walk at all, as for non-Layer III heads or a first frame at or
    // after startPos.
    return copyPiece(source, 1, walkFrom - 1, out, plan.sourcePatches, nullptr, reason) &&
           (walkFrom == end || copyPiece(source, walkFrom, end - walkFrom, out, plan.sourcePatches,
                                         &plan.headWalk, reason));
}

bool copyEditedAudio(analysis::ByteReader& cut, WriteBackPlan& plan, analysis::ByteWriter& out,
                     std::string* reason) {
    const CutAudio& a = plan.audio;
    // Layer III copies start .. firstAudio (the cut's metadata frame) unwalked and walks only the
    // audio into editedWalk; other layers copy the cut's audio in one unwalked piece.
    return plan.layer3 ? copyPiece(cut, a.start, a.firstAudio - a.start, out, plan.cutPatches,
                                   nullptr, reason) &&
                             copyPiece(cut, a.firstAudio, a.end - a.firstAudio, out,
                                       plan.cutPatches, &plan.editedWalk, reason)
                       : copyPiece(cut, a.start, a.length(), out, plan.cutPatches, nullptr, reason);
}

bool copyTail(analysis::ByteReader& source, WriteBackPlan& plan, analysis::ByteWriter& out,
              std::string* reason) {
    const int64_t from = plan.layout.tailPos;
    // Positions are 1-based and inclusive, so a 10000-byte source with tailPos 9001 copies 1000
    // bytes.
    return copyPiece(source, from, source.size() - from + 1, out, plan.sourcePatches, nullptr,
                     reason);
}

bool finishHeaderUpdate(WriteBackPlan& plan, analysis::ByteWriter& out, std::string* reason) {
    // Only the background path gets past here; the synchronous path already handed its patch to
    // the copies.
    if (!plan.pendingHeader) return true;
    // result() waits for the background plan, which is released right after.
    HeaderPlan header = plan.pendingHeader->result();
    plan.pendingHeader.reset();
    if (!header.readOk) {
        if (reason) *reason = header.error;
        return false;
    }
    plan.header = std::move(header.update);
    if (!plan.header) return true;
    // prepareHeaderUpdate kept headerTarget on the background path, so it is set here.
    const HeaderTarget& target = *plan.headerTarget;
    // Where the header landed in the output: in the head as in the source,
    // or where the edited cut's copy put it.
    const int64_t headLength = std::max<int64_t>(plan.layout.startPos - 1, 0);
    // copyEditedAudio starts at audio.start, so a cut header lands at its offset from there past
    // the head: startPos 5001 gives headLength 5000, and a header at audio.start goes to output
    // byte 5001. A head header keeps its source position because the head is copied from byte 1.
    const int64_t pos =
        target.inCut ? headLength + (target.header.pos - plan.audio.start) + 1 : target.header.pos;
    const std::vector<uint8_t>& bytes = plan.header->patch.bytes;
    // On failure the writer's own error becomes the reason.
    if (out.rewrite(pos, bytes.data(), bytes.size())) return true;
    if (reason) *reason = out.error();
    return false;
}

std::optional<std::string> leftOutLine(const CutAudio& audio) {
    std::vector<std::string> items;
    // ID3v2 is given with its byte count; the metadata frame is only named.
    if (audio.id3v2 > 0) items.push_back(withBytes(texts::kId3v2Tag, audio.id3v2));
    if (audio.metadataLeftOut() > 0)
        items.emplace_back(frameName(audio.metadataFrame->metadata->kind));
    // Trailing tags in file order: they were found from the end.
    for (auto t = audio.trailingTags.rbegin(); t != audio.trailingTags.rend(); ++t)
        items.push_back(withBytes(tagName(t->kind), t->length));
    // Nothing left out gives no line at all rather than an empty one.
    if (items.empty()) return std::nullopt;
    std::string line(texts::kLeftOutStart);
    // kLeftOutAnd goes between items, not before the first.
    for (size_t i = 0; i < items.size(); ++i)
        line += (i ? std::string(texts::kLeftOutAnd) : std::string()) + items[i];
    return line + std::string(texts::kLeftOutEnd);
}

void reportWriteBack(const WriteBackPlan& plan, ReplaceResult& result, LogSink& log) {
    const CutAudio& a = plan.audio;
    result.leftOut = {a.id3v2, a.metadataLeftOut(), a.trailingLeftOut()};
    result.headerUpdated = plan.header.has_value();
    if (plan.header)
        log.mesOut(std::string(texts::kHeaderUpdatedStart) +
                   std::string(frameName(plan.header->kind)) +
                   std::string(texts::kHeaderUpdatedEnd));

    // The edited audio's rate is preferred; the head's is used when the edited walk found none,
    // and 0 leaves every seam at 0 seconds.
    const int rate =
        plan.editedWalk.sampleRate() ? plan.editedWalk.sampleRate() : plan.headWalk.sampleRate();
    for (const WriteBackPlan::Seam& s : plan.seams) {
        SeamResult r;
        r.seam = s.number;
        // Output byte positions: seam 1 where the edited audio begins, seam 2 one audio length
        // later, where the tail begins.
        r.position = s.number == 1 ? plan.layout.startPos : plan.layout.startPos + a.length();
        // Seam 1's time is the head's samples, and seam 2 adds the edited audio's: 441000 + 88200
        // samples at 44100 Hz put it at 12 s.
        const int64_t samples =
            plan.headWalk.samples() + (s.number == 2 ? plan.editedWalk.samples() : 0);
        r.seconds = rate ? static_cast<double>(samples) / rate : 0;
        r.framesAffected = static_cast<int>(s.reaching.size());
        // Silencing covers all the reaching frames or none, so the silenced count equals the
        // affected count when set.
        r.framesSilenced = s.silenced ? r.framesAffected : 0;
        result.seams.push_back(r);

        // The log truncates the time to whole seconds; result.seams keeps the fraction.
        const std::string prefix = std::string(texts::kSeam) + std::to_string(s.number) +
                                   std::string(texts::kSeamTimeOpen) +
                                   analysis::minuteSecondText(static_cast<int32_t>(r.seconds)) +
                                   std::string(texts::kSeamTimeClose);
        // A clean seam says nothing: an unedited write-back logs as it always did.
        if (r.framesAffected)
            log.mesOut(prefix + std::to_string(r.framesAffected) +
                       std::string(texts::kSeamAffected));
        if (r.framesSilenced)
            log.mesOut(prefix + std::to_string(r.framesSilenced) +
                       std::string(texts::kSeamSilenced));
    }

    // Delay and padding come only from an encoder tag in the cut's metadata frame; without one the
    // result's fields are left untouched.
    if (a.metadataFrame && a.metadataFrame->metadata && a.metadataFrame->metadata->tag) {
        const stream::EncoderTag& t = *a.metadataFrame->metadata->tag;
        result.encoderDelay = t.encoderDelay;
        result.encoderPadding = t.encoderPadding;
        // Converted with the metadata frame's own rate, not the walks' rate.
        const int tagRate = a.metadataFrame->header.sampleRate;
        // The source's own header frame, kept, says nothing new about the edit.
        if (!a.metadataIsSources)
            log.mesOut(std::string(texts::kDelayStart) + milliseconds(t.encoderDelay, tagRate) +
                       std::string(texts::kDelayPadding) + milliseconds(t.encoderPadding, tagRate) +
                       std::string(texts::kMilliseconds));
    }
}

}  // namespace splicora::cutsplice
