// The analysis's own words: log lines and pane labels, exactly as shown.
#pragma once

#include <string_view>

namespace splicora::analysis::texts {

inline constexpr std::string_view kCrLf = "\r\n";

// Log lines.
inline constexpr std::string_view kInfoStart = "Mpeg Audio情報取得";
inline constexpr std::string_view kLeadingBytesA = "先頭にタグ情報(";
inline constexpr std::string_view kLeadingBytesB = "バイト)があります。";
inline constexpr std::string_view kReservedRate = "サンプリング周波数がreservです。解析を中断します。";
inline constexpr std::string_view kUnknownBitrate = "ビットレートが不明なため、処理を中断します。(";
inline constexpr std::string_view kScanStart = "フレーム解析中";
inline constexpr std::string_view kUnexpectedHeader = "フレーム目に想定外のヘッダー情報があります。";
inline constexpr std::string_view kMaybeVbr = "VBR(可変ビットレート)の可能性があります。";
inline constexpr std::string_view kScanEndsAt = "秒で解析を終わります";
inline constexpr std::string_view kUnexpectedFrameSize = "想定外のフレームサイズです。";
inline constexpr std::string_view kStopsAt = "秒で処理を中断します。";
inline constexpr std::string_view kScanDone = "フレーム解析終了";
// Lines of our own for the cases the procedure itself does not cover.
inline constexpr std::string_view kNoFrame = "MPEGオーディオのフレームが見つかりません。解析を中断します。";
inline constexpr std::string_view kCannotOpen = "ファイルを開けません。解析を中断します。(";
inline constexpr std::string_view kReadFailed = "ファイルの読み込みに失敗しました。解析を中断します。";
// Why a path that is no regular file (a FIFO, a device) is not opened.
inline constexpr std::string_view kNotRegularFile = "通常のファイルではありません";
// Why a file could not be read or opened, beside the system's own reasons.
inline constexpr std::string_view kShrunk = "ファイルが途中で短くなりました";
inline constexpr std::string_view kBadPath = "パスが正しくありません";
inline constexpr std::string_view kTooLarge =
    "ファイルサイズが2GB(2147483647バイト)を超えているため、解析できません。";

// Pane labels, padded to 18 columns (a full-width character counts two).
inline constexpr std::string_view kTagId3Yes = "ID3v1タグ         :あり";
inline constexpr std::string_view kTagId3No = "ID3v1タグ         :なし";
inline constexpr std::string_view kTagWaveYes = "WAVEヘッダー      :あり";
inline constexpr std::string_view kTagWaveNo = "WAVEヘッダー      :なし";
inline constexpr std::string_view kLabelKind = "オーディオ種類    : MPEG ";
inline constexpr std::string_view kLabelBitrate = "ビットレート      : ";
inline constexpr std::string_view kLabelRate = "サンプリングレート：";
inline constexpr std::string_view kLabelChannel = "チャンネルモード  ：";
inline constexpr std::string_view kLabelTime = "演奏時間          ：";
inline constexpr std::string_view kLabelSize = "ファイルサイズ    ：";
inline constexpr std::string_view kLabelBpf = "バイト数/フレーム ：";
inline constexpr std::string_view kLabelFrames = "総フレーム数      ：";

}  // namespace splicora::analysis::texts
