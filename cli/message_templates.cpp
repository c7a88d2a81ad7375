// The Japanese templates of every line the core writes and the command line
// prints for a person: the msgids of the message catalogue (po/en.po). Each is
// made of the module's own texts (texts.h), so that a changed text shows as a
// template the catalogue lacks. {1}, {2}, ... stand where a value is put in
// (a number, or a reason that is localized in turn), {path} and {path2} where
// a path is, which is printed as it is.
#include <cerrno>
#include <set>

#include "../analysis/texts.h"
#include "../cutsplice/texts.h"
#include "../gapless/texts.h"
#include "../level/level_texts.h"
#include "../stream/texts.h"
#include "file_io.h"
#include "loudness.h"
#include "messages.h"
#include "texts.h"

namespace splicora::cli {

namespace {

// Joins the parts in order with no separator: cat({"a", "{1}", "b"}) gives "a{1}b", so a template
// is its module's texts with placeholder names between them.
std::string cat(std::initializer_list<std::string_view> parts) {
    std::string s;
    for (const std::string_view p : parts) s += p;
    return s;
}

// A line that opens a bracket, its reason (or a path), and the closing bracket.
std::string withReason(std::string_view line) { return cat({line, "{1})"}); }
// Unlike {1}, the {path} placeholder is put back unchanged when the English form is filled, since
// only placeholders named by digits alone are localized in turn.
std::string withPath(std::string_view line) { return cat({line, "{path})"}); }

// Lines of the analysis module and the panes analyse prints; a label template such as "{1}kb/s"
// keeps its unit after the value, so it matches only a line that ends in that unit.
std::vector<std::string> analysisTemplates() {
    namespace t = analysis::texts;
    std::vector<std::string> v = {
        std::string(t::kInfoStart),
        cat({t::kLeadingBytesA, "{1}", t::kLeadingBytesB}),
        std::string(t::kReservedRate),
        cat({t::kUnknownBitrate, "{1} {2})"}),
        std::string(t::kScanStart),
        cat({"{1}", t::kUnexpectedHeader}),
        std::string(t::kMaybeVbr),
        cat({"{1}分{2}", t::kScanEndsAt}),
        std::string(t::kUnexpectedFrameSize),
        cat({"{1}分{2}", t::kStopsAt}),
        std::string(t::kScanDone),
        std::string(t::kNoFrame),
        withReason(t::kCannotOpen),
        std::string(t::kReadFailed),
        std::string(t::kTooLarge),
        // The panes, as analyse prints them.
        std::string(texts::kTagHeading),
        std::string(texts::kInfoHeading),
        std::string(texts::kLogHeading),
        std::string(t::kTagId3Yes),
        std::string(t::kTagId3No),
        std::string(t::kTagWaveYes),
        std::string(t::kTagWaveNo),
        cat({t::kLabelKind, "{1}"}),
        cat({t::kLabelBitrate, "{1}kb/s"}),
        cat({t::kLabelRate, "{1}Hz"}),
        cat({t::kLabelChannel, "{1}"}),
        cat({t::kLabelTime, "{1}"}),
        cat({t::kLabelSize, "{1}"}),
        cat({t::kLabelBpf, "{1}"}),
        cat({t::kLabelFrames, "{1}"}),
        // Reasons.
        std::string(t::kNotRegularFile),
        std::string(t::kShrunk),
        std::string(t::kBadPath),
    };
    // Each of these eight errno values adds the reason text analysis::errnoReason gives for it, so
    // a reason filled into withReason(t::kCannotOpen) can itself be matched and localized.
    for (const int err : {ENOENT, EACCES, EISDIR, ENOSPC, EFBIG, EROFS, ENAMETOOLONG, ENOTDIR})
        v.push_back(analysis::errnoReason(err));
    return v;
}

std::vector<std::string> streamTemplates() {
    namespace t = stream::texts;
    // The open-failure line carries its value between kOpenFailed and kClose; the other four are
    // fixed lines, matched only by a line equal to them.
    return {cat({t::kOpenFailed, "{1}", t::kClose}), std::string(t::kReadFailed),
            std::string(t::kNoFrames), std::string(t::kFreeFormat), std::string(t::kStopped)};
}

std::vector<std::string> cutspliceTemplates() {
    namespace t = cutsplice::texts;
    // Some texts appear twice, bare and with a value, such as kExtractCopyFailed and
    // kReplaceCopyFailed with "({1})", or kReplaceSourceMissing with one path and with two joined
    // by kPathsAnd; each form is its own template, and the bare one matches only a line equal to
    // it.
    return {
        cat({"{path}", t::kExtracted}),
        std::string(t::kAttributesDiffer),
        std::string(t::kLayerDiffers),
        std::string(t::kRateDiffers),
        std::string(t::kModeDiffers),
        std::string(t::kStep1Start),
        std::string(t::kStep1End),
        std::string(t::kStep1Skip),
        std::string(t::kStep2Start),
        std::string(t::kStep2End),
        std::string(t::kStep3Start),
        std::string(t::kStep3End),
        std::string(t::kStep3Skip),
        std::string(t::kExtractNothing),
        withReason(t::kExtractSourceOpen),
        std::string(t::kExtractSourceShort),
        std::string(t::kExtractCopyFailed),
        cat({t::kExtractCopyFailed, "({1})"}),
        withReason(t::kExtractWriteFailed),
        withReason(t::kRecordWriteFailed),
        withReason(t::kExtractRecordRefused),
        withPath(t::kExtractNameClash),
        withPath(t::kExtractBadSourceName),
        std::string(t::kExtractSourceChanged),
        withPath(t::kStaleRecordRemoved),
        withPath(t::kStaleRecordKept),
        withReason(t::kRecordReadFailed),
        withReason(t::kReplaceSourceOpen),
        withPath(t::kSourceBesideRecord),
        withPath(t::kReplaceSourceMissing),
        cat({t::kReplaceSourceMissing, "{path}", t::kPathsAnd, "{path2})"}),
        std::string(t::kReplaceRangeChanged),
        withReason(t::kReplaceCutOpen),
        std::string(t::kReplaceCutEmpty),
        std::string(t::kReplaceBadPositions),
        withPath(t::kReplaceOutputIsInput),
        std::string(t::kReplaceCopyFailed),
        cat({t::kReplaceCopyFailed, "({1})"}),
        withReason(t::kReplaceWriteFailed),
        // What the write-back left out of the edited cut, and its header.
        cat({t::kLeftOutStart, "{1}", t::kLeftOutEnd}),
        std::string(t::kId3v2Tag),
        std::string(t::kXingFrame),
        std::string(t::kInfoFrame),
        std::string(t::kVbriFrame),
        std::string(t::kId3v1Tag),
        std::string(t::kApev2Tag),
        std::string(t::kLyrics3Tag),
        std::string(t::kTrailingId3v2Tag),
        cat({t::kHeaderUpdatedStart, "{1}", t::kHeaderUpdatedEnd}),
        cat({t::kSeam, "{1}", t::kSeamTimeOpen, "{2}", t::kSeamTimeClose, "{3}", t::kSeamAffected}),
        cat({t::kSeam, "{1}", t::kSeamTimeOpen, "{2}", t::kSeamTimeClose, "{3}", t::kSeamSilenced}),
        cat({t::kDelayStart, "{1}", t::kDelayPadding, "{2}", t::kMilliseconds}),
        // Reasons.
        std::string(t::kReasonWriteFailed),
        std::string(t::kReasonReadFailed),
        std::string(t::kReasonTooLarge),
        cat({"{1}", t::kReasonLineB}),
        std::string(t::kReasonPathLineBreak),
        std::string(t::kReasonPathNul),
        std::string(t::kReasonBadExtension),
        std::string(t::kReasonExtensionMismatch),
        std::string(t::kReasonNoExtension),
        std::string(t::kReasonNoFrameAtStart),
    };
}

std::vector<std::string> gaplessTemplates() {
    namespace t = gapless::texts;
    // Gapless export lines, with the loudness module's decoder and meter reasons added at the end
    // so they can be localized as values inside these lines.
    return {
        cat({"{path}", t::kExported}),
        withReason(t::kExportFailed),
        withPath(t::kAudioRemoved),
        withPath(t::kAudioNotRemoved),
        withReason(t::kWavOpen),
        std::string(t::kWavFormat),
        std::string(t::kWavRate),
        std::string(t::kWavEmpty),
        withReason(t::kWavRead),
        std::string(t::kSourceAnalysis),
        cat({t::kSourceAnalysis, "({1})"}),
        std::string(t::kRecordFrames),
        withReason(t::kReencodeFailed),
        cat({t::kReencodedFrames, "{1} - {2}"}),
        cat({t::kLengthChanged, "{1}", t::kSamples}),
        std::string(t::kFallbackHeadBytes),
        std::string(t::kFallbackBitrate),
        // Reasons.
        std::string(t::kNoFrames),
        std::string(t::kOnlyInfoFrame),
        std::string(t::kUnsupportedFrames),
        std::string(t::kWavTooLong),
        std::string(t::kReadFailed),
        std::string(t::kNotAudio),
        std::string(t::kWavShort),
        cat({t::kDecoderFailed, "{1}"}),
        std::string(t::kEncoderFailed),
        std::string(t::kEncodeFailed),
        std::string(t::kSourceFramesChanged),
        std::string(t::kSourceChanged),
        std::string(t::kNoRoom),
        std::string(t::kLayer2Size),
        cat({loudness::kDecoderFailed, "{1}"}),
        std::string(loudness::kMeterFailed),
    };
}

std::vector<std::string> levelTemplates() {
    namespace t = level::texts;
    // Level-change lines: the gain line takes three values and the measured line two, each value
    // cut out at the fixed texts between them.
    return {
        cat({"{path}", t::kWritten}),
        cat({"{path}", t::kChangedInPlace}),
        cat({t::kGainStart, "{1}", t::kGainSteps, "{2}", t::kGainFrames, "{3}"}),
        cat({t::kFadeOut, "{1}"}),
        cat({t::kFadeIn, "{1}"}),
        cat({t::kMeasuredStart, "{1}", t::kMeasuredPeak, "{2}", t::kMeasuredEnd}),
        cat({t::kClampedAllowed, "{1}"}),
        cat({t::kClampRefusedStart, "{1}", t::kClampRefusedEnd}),
        std::string(t::kNotLayer3),
        withReason(t::kOpenFailed),
        withReason(t::kReadFailed),
        withReason(t::kWriteFailed),
        withPath(t::kOutputIsSource),
        withPath(t::kRestored),
        withPath(t::kTornRecordRemoved),
        withReason(t::kRecordMismatch),
        withReason(t::kRecordFailed),
        withReason(t::kInPlaceFailed),
        // Reasons.
        std::string(t::kNotRegular),
        std::string(t::kSizeDiffers),
        std::string(t::kBytesDiffer),
        std::string(t::kMalformed),
    };
}

}  // namespace

// Built once, on the first call, from all groups in this order; seen drops a text already added,
// so a text shared by two modules stays once, at its first place. That order matters: the
// templates are later stable-sorted by fixed-text length, so among equally long ones the earlier
// here is tried first.
const std::vector<std::string>& messageTemplates() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> v;
        std::set<std::string> seen;
        // messagePieces() is a group too: the pieces are templates with catalogue entries, told
        // apart from whole lines only when they are parsed.
        for (auto&& group : {analysisTemplates(), streamTemplates(), cutspliceTemplates(),
                             gaplessTemplates(), levelTemplates(), messagePieces()}) {
            for (const std::string& t : group)
                if (seen.insert(t).second) v.push_back(t);
        }
        return v;
    }();
    // A reference to the one static list; every caller sees the same templates in the same order.
    return all;
}

// A separate static, also read by messageTemplates; a template found in this list is marked a
// piece when parsed and is never matched against a whole line, only against a value inside one.
const std::vector<std::string>& messagePieces() {
    namespace ct = cutsplice::texts;
    // In the list piece the last literal is empty, so {2} takes everything after the first
    // separator that still leaves a value: "AとBとC" gives {1} "A" and {2} "BとC", which is matched
    // again as a list until the depth limit stops it.
    static const std::vector<std::string> pieces = {
        // A time: minutes and seconds.
        "{1}分{2}秒",
        // The items the write-back left out: "A", "AとB", ..., an item with
        // its size "ID3v2タグ(417バイト)".
        cat({"{1}", ct::kLeftOutAnd, "{2}"}),
        cat({"{1}", ct::kBytesOpen, "{2}", ct::kBytesClose}),
    };
    // Returns the same vector on every call, so callers may keep the reference.
    return pieces;
}

}  // namespace splicora::cli
