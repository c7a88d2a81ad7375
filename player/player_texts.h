// The texts that the player's own display and controls show.
#pragma once

namespace splicora::player::texts {

inline constexpr const char* kPlay = "再生";
inline constexpr const char* kPause = "一時停止";
inline constexpr const char* kStop = "停止";
inline constexpr const char* kVolume = "音量";
inline constexpr const char* kSeekBar = "再生位置";
inline constexpr const char* kNoAudioOutput = "音声出力なし";
inline constexpr const char* kNoAudioOutputTip =
    "音声を出力できる装置がありません。再生は無音で進みます。";

}  // namespace splicora::player::texts
