// The stream model's own words: the reasons it gives for a file it cannot read.
#pragma once

#include <string_view>

namespace splicora::stream::texts {

inline constexpr std::string_view kOpenFailed = "ファイルを開けません。(";
inline constexpr std::string_view kClose = ")";
inline constexpr std::string_view kReadFailed = "ファイルを読み込めません。";
inline constexpr std::string_view kNoFrames = "MPEGオーディオのフレームが見つかりません。";
inline constexpr std::string_view kFreeFormat =
    "フリーフォーマット(ビットレート指定なし)のストリームには対応していません。";
inline constexpr std::string_view kStopped = "読み込みを中止しました。";

}  // namespace splicora::stream::texts
