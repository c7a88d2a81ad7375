// The codes of the core's refusals as --json reports them: each refusal line,
// with the reason in its brackets, gives its one code and itself as message.
#include "error_codes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <set>

#include "../analysis/texts.h"
#include "../cutsplice/texts.h"
#include "../gapless/texts.h"
#include "../level/level_texts.h"
#include "file_io.h"

using namespace splicora;
using namespace splicora::cli;

namespace {

// Appends the reason to the start and, only when the start ends with "(", closes the bracket, so
// start "X(" with reason "R" gives "X(R)". A start without "(" and no reason stays as it is.
std::string line(std::string_view start, std::string_view reason = {}) {
    return std::string(start) + std::string(reason) + (start.ends_with("(") ? ")" : "");
}

// The reason text the analysis code gives for an errno value, so each case's bracket holds the
// same words the core writes after a failed system call.
std::string errnoText(int err) { return analysis::errnoReason(err); }

}  // namespace

// Several starts appear more than once with different reasons: kCannotOpen gives SourceMissing for
// ENOENT, NotRegularFile for EISDIR or kNotRegularFile, and ReadFailed for EACCES. So the code
// must be chosen by the bracket's reason, not by the start alone.
TEST(ErrorCodes, RefusalLinesGiveTheirCodes) {
    namespace at = analysis::texts;
    namespace ct = cutsplice::texts;
    namespace gt = gapless::texts;
    namespace lt = level::texts;
    // One case per refusal: the full line the core would log and the single code --json must
    // report for it.
    const struct {
        std::string line;
        ErrorCode code;
    } cases[] = {
        {line(at::kCannotOpen, errnoText(ENOENT)), ErrorCode::SourceMissing},
        {line(at::kCannotOpen, errnoText(EISDIR)), ErrorCode::NotRegularFile},
        {line(at::kCannotOpen, at::kNotRegularFile), ErrorCode::NotRegularFile},
        {line(at::kCannotOpen, errnoText(EACCES)), ErrorCode::ReadFailed},
        {line(at::kTooLarge), ErrorCode::TooLarge},
        {line(at::kNoFrame), ErrorCode::NotMpeg},
        {line(ct::kExtractNothing), ErrorCode::RangeOutside},
        {line(ct::kExtractSourceOpen, errnoText(ENOTDIR)), ErrorCode::SourceMissing},
        {line(ct::kExtractSourceChanged), ErrorCode::SourceChanged},
        {line(ct::kExtractWriteFailed, errnoText(ENOSPC)), ErrorCode::DiskFull},
        {line(ct::kExtractWriteFailed, errnoText(EROFS)), ErrorCode::WriteFailed},
        {line(ct::kExtractCopyFailed), ErrorCode::WriteFailed},
        {line(ct::kRecordReadFailed, errnoText(ENOENT)), ErrorCode::RecordMissing},
        {line(ct::kRecordReadFailed, "3" + std::string(ct::kReasonLineB)),
         ErrorCode::RecordInvalid},
        {line(ct::kRecordReadFailed, ct::kReasonBadExtension), ErrorCode::RecordInvalid},
        {line(ct::kRecordReadFailed, ct::kReasonNoFrameAtStart), ErrorCode::SourceChanged},
        {line(ct::kReplaceCutOpen, errnoText(ENOENT)), ErrorCode::CutMissing},
        {line(ct::kReplaceCutEmpty), ErrorCode::CutInvalid},
        {line(ct::kReplaceOutputIsInput, "/a/b-rep.mp3"), ErrorCode::OutputIsInput},
        {line(ct::kReplaceWriteFailed, errnoText(EDQUOT)), ErrorCode::DiskFull},
        {line(gt::kExportFailed, std::string(gt::kDecoderFailed) + "x"), ErrorCode::DecodeFailed},
        {line(gt::kExportFailed, gt::kWavTooLong), ErrorCode::TooLarge},
        {line(gt::kWavOpen, errnoText(ENOENT)), ErrorCode::WavMissing},
        {line(gt::kWavOpen, gt::kNotAudio), ErrorCode::WavInvalid},
        {line(gt::kWavFormat), ErrorCode::WavInvalid},
        {line(gt::kReencodeFailed, gt::kEncodeFailed), ErrorCode::EncodeFailed},
        {line(gt::kReencodeFailed, gt::kSourceFramesChanged), ErrorCode::SourceChanged},
        {line(lt::kOpenFailed, errnoText(ENOENT)), ErrorCode::SourceMissing},
        {line(lt::kOpenFailed, lt::kNotRegular), ErrorCode::NotRegularFile},
        {line(lt::kWriteFailed, errnoText(ENOSPC)), ErrorCode::DiskFull},
        {line(lt::kInPlaceFailed, errnoText(EIO)), ErrorCode::WriteFailed},
        {line(lt::kRecordMismatch, lt::kSizeDiffers), ErrorCode::UndoMismatch},
        {std::string(lt::kClampRefusedStart) + "3" + std::string(lt::kClampRefusedEnd),
         ErrorCode::GainClamped},
    };
    // Each refusal follows an ordinary step line and both end in CRLF, so failureInLog has to skip
    // the line that is no refusal. The codes are compared as names so a mismatch prints readable
    // text, and the message must equal the line exactly, without its CRLF.
    for (const auto& c : cases) {
        const auto f = failureInLog("a step\r\n" + c.line + "\r\n");
        ASSERT_TRUE(f) << c.line;
        EXPECT_EQ(codeName(f->code), codeName(c.code)) << c.line;
        EXPECT_EQ(f->message, c.line);
    }
}

// Only the errno reason at the end of the text decides: ENOSPC and EDQUOT both count as a full
// disk, while EROFS, which is also a write failure, stays WriteFailed.
TEST(ErrorCodes, AWriteFailureEndingInAFullDiskIsDiskFull) {
    EXPECT_EQ(writeFailureCode("cannot write /a/b-01.mp3: " + errnoText(ENOSPC)),
              ErrorCode::DiskFull);
    EXPECT_EQ(writeFailureCode("cannot write /a/b-01.mp3: " + errnoText(EDQUOT)),
              ErrorCode::DiskFull);
    EXPECT_EQ(writeFailureCode("cannot write /a/b-01.mp3: " + errnoText(EROFS)),
              ErrorCode::WriteFailed);
}

// Only the first refusal line in a log is reported. A log holding just a progress line, or nothing
// at all, gives no failure.
TEST(ErrorCodes, TheFirstRefusalCountsAndOthersAreNone) {
    // The header compare names the refusal first, then what differs.
    const std::string differ = std::string(cutsplice::texts::kAttributesDiffer) + "\r\n" +
                               std::string(cutsplice::texts::kLayerDiffers) + "\r\n";
    EXPECT_EQ(failureInLog(differ)->message, cutsplice::texts::kAttributesDiffer);
    EXPECT_FALSE(failureInLog("置き換え処理 1/3 start\r\n"));
    EXPECT_FALSE(failureInLog(""));
    // An analysis that stopped on its own line: that line, as AnalysisStopped.
    const Failure stopped = analysisFailure("フレーム解析中\r\n0分9秒で解析を終わります\r\n\r\n");
    // The final CRLF and the empty line after it are not part of the message.
    EXPECT_EQ(stopped.code, ErrorCode::AnalysisStopped);
    EXPECT_EQ(stopped.message, "0分9秒で解析を終わります");
    // --no-clobber comes before the log.
    EXPECT_EQ(coreFailure("cut", "/x/a-(1-2).mp3", "").code, ErrorCode::OutputExists);
}

TEST(ErrorCodes, NamesAreUniqueSnakeCase) {
    std::set<std::string_view> seen;
    for (const ErrorCode c : allErrorCodes()) {
        const std::string_view name = codeName(c);
        // insert returns false in second when the name is already in the set, which marks a
        // duplicate.
        EXPECT_TRUE(seen.insert(name).second) << name;
        // npos means the name holds only lowercase letters and underscores.
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz_"), std::string_view::npos);
    }
    JsonObject o;
    // The error is wrapped under an "error" key with code before message, and the quotes inside
    // the message come out escaped as \".
    EXPECT_EQ(addError(o, {ErrorCode::DiskFull, "m \"q\""}).str(),
              R"({"error":{"code":"disk_full","message":"m \"q\""}})");
}

// Scripts read the codes from the manual page and the README: each code is
// listed in both.
TEST(ErrorCodes, EveryCodeIsDocumented) {
    // The documents are read from the source tree. A file that cannot be opened reads as empty
    // text, which the assertion turns into a stopped test rather than one missing-name failure per
    // code.
    for (const char* doc : {"/dist/splicora-cli.1", "/README.md"}) {
        std::ifstream in(std::string(SPLICORA_SOURCE_DIR) + doc);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        ASSERT_FALSE(text.empty()) << doc;
        for (const ErrorCode c : allErrorCodes()) {
            // doc[1] is 'd' only for "/dist/splicora-cli.1". The manual form needs a newline right
            // after the name, so a longer name that starts with it does not count as listed.
            std::string name(codeName(c));
            // The manual page marks each as a paragraph heading, the README as code.
            const std::string listed = doc[1] == 'd' ? ".B " + name + "\n" : "| `" + name + "` |";
            EXPECT_NE(text.find(listed), std::string::npos) << name << " in " << doc;
        }
    }
}
