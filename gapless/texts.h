// The gapless module's own words: log lines and the reasons shown in them.
// Lines that take a value are followed by it and then kClose where they open
// a bracket.
#pragma once

#include <string_view>

namespace splicora::gapless::texts {

// Export.
inline constexpr std::string_view kExported = "にWAVで書き出しました";
inline constexpr std::string_view kExportFailed = "WAVを書き出せません。書き出しを中止します。(";
// The record could not be committed after its audio file was: the audio
// file is taken away again, and the path follows.
inline constexpr std::string_view kAudioRemoved = "書き出したWAVファイルを削除しました。(";
inline constexpr std::string_view kAudioNotRemoved = "書き出したWAVファイルを削除できません。(";

// Import: the WAV file is checked before anything is written.
inline constexpr std::string_view kWavOpen = "WAVファイルを開けません。書き戻しを中止します。(";
inline constexpr std::string_view kWavFormat =
    "WAVファイルがPCMか浮動小数点のデータではありません。書き戻しを中止します。";
inline constexpr std::string_view kWavRate =
    "WAVファイルのサンプリング周波数かチャンネル数が取り出し元と違います。書き戻しを中止します。";
inline constexpr std::string_view kWavEmpty =
    "WAVファイルにサンプルがありません。書き戻しを中止します。";
// The samples could not all be read (the file shrank, a read error).
inline constexpr std::string_view kWavRead = "WAVファイルを読み込めません。書き戻しを中止します。(";
inline constexpr std::string_view kSourceAnalysis =
    "取り出し元のファイルを解析できません。書き戻しを中止します。";
inline constexpr std::string_view kRecordFrames =
    "INIファイルの位置が取り出し元のフレームと合いません。書き戻しを中止します。";
inline constexpr std::string_view kReencodeFailed =
    "再エンコードできません。書き戻しを中止します。(";

// Import: what was done.
inline constexpr std::string_view kReencodedFrames = "再エンコードしたフレーム: ";
// A WAV file of another length: the samples the output gained (+) or lost
// (-), followed by the number and kSamples.
inline constexpr std::string_view kLengthChanged = "範囲の長さが変わりました: ";
inline constexpr std::string_view kSamples = "サンプル";
inline constexpr std::string_view kFallbackHeadBytes =
    "後ろのフレームが借りるバイトが収まらないため、前の部分の使われていないバイトを使いました。";
inline constexpr std::string_view kFallbackBitrate =
    "後ろのフレームが借りるバイトが収まらないため、最後の再エンコードフレームのビットレートを上げま"
    "した。"
    "固定ビットレートではなくなります。";

// Reasons, inside the brackets above.
inline constexpr std::string_view kNoFrames = "音声フレームがありません";
inline constexpr std::string_view kOnlyInfoFrame =
    "範囲にはXing/Infoフレームしかありません。エンコーダーの情報を持つフレームで、音声はありません";
inline constexpr std::string_view kUnsupportedFrames =
    "Layer II/III のビットレートの決まったフレームではありません";
inline constexpr std::string_view kWavTooLong = "WAVファイルには長すぎる範囲です";
inline constexpr std::string_view kReadFailed = "読み込みに失敗しました";
inline constexpr std::string_view kNotAudio =
    "読み込める音声ファイル(WAV、RF64、W64、AIFF、FLAC)ではありません";
inline constexpr std::string_view kWavShort = "ヘッダーにある数のサンプルがありません";
inline constexpr std::string_view kDecoderFailed = "デコードに失敗しました: ";
inline constexpr std::string_view kEncoderFailed = "エンコーダーを準備できません";
inline constexpr std::string_view kEncodeFailed = "エンコードに失敗しました";
inline constexpr std::string_view kSourceFramesChanged = "取り出し元のフレームが読めません";
inline constexpr std::string_view kSourceChanged = "取り出し元のファイルの大きさが解析した時と違います";
inline constexpr std::string_view kNoRoom = "後ろのフレームが借りるバイトが収まりません";
inline constexpr std::string_view kLayer2Size = "Layer II のフレームの大きさが合いません";
inline constexpr std::string_view kClose = ")";

}  // namespace splicora::gapless::texts
