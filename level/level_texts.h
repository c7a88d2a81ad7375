// The level module's own words: log lines exactly as shown. Lines that take a
// value are followed by it and then kClose where they open a bracket.
#pragma once

#include <string>
#include <string_view>

namespace splicora::level::texts {

// What was done: the output's path followed at once by one of these.
inline constexpr std::string_view kWritten = "に書き出しました";
inline constexpr std::string_view kChangedInPlace = "を書き換えました";
// "音量: " steps "段 (" dB " dB)、フレーム " first "-" last
inline constexpr std::string_view kGainStart = "音量: ";
inline constexpr std::string_view kGainSteps = "段 (";
inline constexpr std::string_view kGainFrames = " dB)、フレーム ";
// "フェードアウト: フレーム " first "-" last  (or フェードイン)
inline constexpr std::string_view kFadeOut = "フェードアウト: フレーム ";
inline constexpr std::string_view kFadeIn = "フェードイン: フレーム ";
// "測定: 統合ラウドネス " L " LUFS、トゥルーピーク " P " dBTP"
inline constexpr std::string_view kMeasuredStart = "測定: 統合ラウドネス ";
inline constexpr std::string_view kMeasuredPeak = " LUFS、トゥルーピーク ";
inline constexpr std::string_view kMeasuredEnd = " dBTP";
// Clamped granules, allowed: "global_gainを0か255で止めたグラニュール: " n
inline constexpr std::string_view kClampedAllowed = "global_gainを0か255で止めたグラニュール: ";

// Refusals: nothing is written.
// "global_gainが0未満か255を超えるグラニュールが" n
// "個あります。変更を中止します。(--allow-clampで続けます)"
inline constexpr std::string_view kClampRefusedStart =
    "global_gainが0未満か255を超えるグラニュールが";
inline constexpr std::string_view kClampRefusedEnd =
    "個あります。変更を中止します。(--allow-clampで続けます)";
inline constexpr std::string_view kNotLayer3 =
    "Layer III のファイルではありません(Layer I/II の音量は変えられません)。変更を中止します。";
inline constexpr std::string_view kOpenFailed = "ファイルを開けません。変更を中止します。(";
inline constexpr std::string_view kReadFailed = "ファイルを読み込めません。変更を中止します。(";
inline constexpr std::string_view kWriteFailed = "ファイルを書き込めません。変更を中止します。(";
inline constexpr std::string_view kOutputIsSource =
    "書き込み先が元のファイルと同じです(--in-placeで書き換えます)。変更を中止します。(";

// In-place changes and their undo record.
inline constexpr std::string_view kRestored =
    "中断された変更の記録が残っていたため、ファイルを元に戻しました。(";
inline constexpr std::string_view kTornRecordRemoved =
    "書きかけの変更の記録を削除しました(ファイルは変わっていません)。(";
inline constexpr std::string_view kRecordMismatch =
    "変更の記録がファイルと合いません。ファイルと記録をそのままにして中止します。(";
inline constexpr std::string_view kRecordFailed = "変更の記録を書き込めません。変更を中止します。(";
inline constexpr std::string_view kInPlaceFailed =
    "ファイルを書き換えられません。変更の記録から元に戻せます。(";

// Reasons, inside the brackets above.
inline constexpr std::string_view kNotRegular = "通常のファイルではありません";
inline constexpr std::string_view kSizeDiffers = "ファイルの長さが記録と違います";
inline constexpr std::string_view kBytesDiffer = "ファイルの内容が記録と違います";
inline constexpr std::string_view kMalformed = "記録を読み込めません";

inline constexpr std::string_view kClose = ")";

// A line that opens a bracket, with its reason and the closing bracket.
inline std::string withReason(std::string_view line, std::string_view reason) {
    return std::string(line) + std::string(reason) + std::string(kClose);
}

}  // namespace splicora::level::texts
