// The command line's own Japanese words: the headings of analyse's text report.
#pragma once

#include <string_view>

namespace splicora::cli::texts {

inline constexpr std::string_view kTagHeading = "[タグ]";
inline constexpr std::string_view kInfoHeading = "[Mpeg Audio 情報]";
inline constexpr std::string_view kLogHeading = "[処理ログ]";

}  // namespace splicora::cli::texts
