// The cut-and-splice module's own words: log lines exactly as shown.
#pragma once

#include <string_view>

namespace splicora::cutsplice::texts {

// Extraction: the cut's path followed at once by this.
inline constexpr std::string_view kExtracted = "に取り出しました";

// Replacement: the header compare, first line then one line per differing byte.
inline constexpr std::string_view kAttributesDiffer =
    "書き戻すVrexと取り出し元のVrexで属性が違います。";
inline constexpr std::string_view kLayerDiffers = "Layerが違います。";
inline constexpr std::string_view kRateDiffers = "bitrateかサンプリング周波数が違います。";
inline constexpr std::string_view kModeDiffers = "channnel Modeが違います。";

// Replacement: the three steps (2/3 end carries two blanks).
inline constexpr std::string_view kStep1Start = "置き換え処理 1/3 start";
inline constexpr std::string_view kStep1End = "置き換え処理 1/3 end";
inline constexpr std::string_view kStep1Skip = "置き換え処理 1/3 skip";
inline constexpr std::string_view kStep2Start = "置き換え処理 2/3 start";
inline constexpr std::string_view kStep2End = "置き換え処理 2/3  end";
inline constexpr std::string_view kStep3Start = "置き換え処理 3/3 start";
inline constexpr std::string_view kStep3End = "置き換え処理 3/3 end";
inline constexpr std::string_view kStep3Skip = "置き換え処理 3/3 skip";

// Lines of our own for the limits the two commands leave open. A reason in
// brackets follows where one is known: "…(" reason ")".
inline constexpr std::string_view kExtractNothing =
    "取り出すバイト数が0以下です("
    "開始フレームが終了フレームより後ろか、最終フレームの長さが0以下です)。取り出しを中止します。";
inline constexpr std::string_view kExtractSourceOpen =
    "取り出し元のファイルを開けません。取り出しを中止します。(";
inline constexpr std::string_view kExtractSourceShort =
    "取り出し元のファイルが解析した時より短くなっています。取り出しを中止します。";
inline constexpr std::string_view kExtractCopyFailed =
    "ファイルのコピーに失敗しました。取り出しを中止します。";
inline constexpr std::string_view kExtractWriteFailed =
    "取り出したファイルを書き込めません。取り出しを中止します。(";
inline constexpr std::string_view kRecordWriteFailed = "INIファイルを書き込めません。(";
// A record that cannot be written or would not read back stops the cut before
// anything is written; so does a record that would take the cut's own name.
inline constexpr std::string_view kExtractRecordRefused =
    "INIファイルを書き込めません。取り出しを中止します。(";
inline constexpr std::string_view kExtractNameClash =
    "取り出したファイルとINIファイルが同じ名前になります。取り出しを中止します。(";
inline constexpr std::string_view kExtractBadSourceName =
    "取り出し元のファイル名が「.」と3文字の拡張子で終わっていないため、出力の名前を作れません。"
    "取り出しを中止します。(";
inline constexpr std::string_view kExtractSourceChanged =
    "取り出し元のファイルが解析した時と変わっています(開始位置に同じ種類のフレームがありません)。"
    "取り出しを中止します。";
// The cut was committed but its record was not: an older record of that name
// would describe another cut, so it is removed.
inline constexpr std::string_view kStaleRecordRemoved = "古いINIファイルを削除しました。(";
inline constexpr std::string_view kStaleRecordKept = "古いINIファイルを削除できません。(";

inline constexpr std::string_view kRecordReadFailed =
    "INIファイルを読み込めません。置き換えを中止します。(";
inline constexpr std::string_view kReplaceSourceOpen =
    "取り出し元のファイルを開けません。置き換えを中止します。(";
// The source named by the record is missing and the one beside the record
// is used: the line names the file used. When neither is there, the refusal
// names both places looked at, joined by kPathsAnd.
inline constexpr std::string_view kSourceBesideRecord =
    "取り出し元のファイルがINIファイルに書かれた場所にないため、"
    "INIファイルと同じフォルダーにある同じ名前のファイルを使います。(";
inline constexpr std::string_view kReplaceSourceMissing =
    "取り出し元のファイルが見つかりません。置き換えを中止します。(";
inline constexpr std::string_view kPathsAnd = "、";
// The source's bytes in the cut's range differ from those the record's CRC-32 was taken of.
inline constexpr std::string_view kReplaceRangeChanged =
    "取り出し元のファイルが取り出した時と変わっています(取り出した範囲のCRC-32がINIファイルと合いま"
    "せん)。置き換えを中止します。";
inline constexpr std::string_view kReplaceCutOpen =
    "書き戻すファイルを開けません。置き換えを中止します。(";
inline constexpr std::string_view kReplaceCutEmpty =
    "書き戻すファイルが空です。置き換えを中止します。";
inline constexpr std::string_view kReplaceBadPositions =
    "INIファイルの位置が取り出し元のファイルと合いません。置き換えを中止します。";
inline constexpr std::string_view kReplaceOutputIsInput =
    "書き込み先が取り出し元か書き戻すファイルと同じです。置き換えを中止します。(";
inline constexpr std::string_view kReplaceCopyFailed =
    "ファイルのコピーに失敗しました。置き換えを中止します。";
inline constexpr std::string_view kReplaceWriteFailed =
    "置き換えたファイルを書き込めません。置き換えを中止します。(";

// Write-back of what editors write. Left out: "書き戻すファイルの" item { "と" item }
// "を除きました", an item being a name and, for tags, "(" bytes "バイト)".
inline constexpr std::string_view kLeftOutStart = "書き戻すファイルの";
inline constexpr std::string_view kLeftOutAnd = "と";
inline constexpr std::string_view kLeftOutEnd = "を除きました";
inline constexpr std::string_view kBytesOpen = "(";
inline constexpr std::string_view kBytesClose = "バイト)";
inline constexpr std::string_view kId3v2Tag = "ID3v2タグ";
inline constexpr std::string_view kXingFrame = "Xingフレーム";
inline constexpr std::string_view kInfoFrame = "Infoフレーム";
inline constexpr std::string_view kVbriFrame = "VBRIフレーム";
inline constexpr std::string_view kId3v1Tag = "ID3v1タグ";
inline constexpr std::string_view kApev2Tag = "APEv2タグ";
inline constexpr std::string_view kLyrics3Tag = "Lyrics3タグ";
inline constexpr std::string_view kTrailingId3v2Tag = "末尾のID3v2タグ";
// The output's header: "出力の" frame name "のフレーム数とバイト数を書き換えました".
inline constexpr std::string_view kHeaderUpdatedStart = "出力の";
inline constexpr std::string_view kHeaderUpdatedEnd = "のフレーム数とバイト数を書き換えました";
// Seams: "継ぎ目" n "(" m "分" s "秒): " and one of the endings.
inline constexpr std::string_view kSeam = "継ぎ目";
inline constexpr std::string_view kSeamTimeOpen = "(";
inline constexpr std::string_view kSeamTimeClose = "): ";
inline constexpr std::string_view kSeamAffected =
    "フレームが前のデータを参照しているため雑音が出ることがあります";
inline constexpr std::string_view kSeamSilenced = "フレームを無音にしました";
// "書き戻すファイルのエンコーダー遅延: " d "ミリ秒、パディング: " p "ミリ秒"
inline constexpr std::string_view kDelayStart = "書き戻すファイルのエンコーダー遅延: ";
inline constexpr std::string_view kDelayPadding = "ミリ秒、パディング: ";
inline constexpr std::string_view kMilliseconds = "ミリ秒";

// Short reasons, shown inside the brackets above.
inline constexpr std::string_view kReasonWriteFailed = "書き込みに失敗しました";
inline constexpr std::string_view kReasonReadFailed = "読み込みに失敗しました";
inline constexpr std::string_view kReasonTooLarge = "ファイルが大きすぎます";
inline constexpr std::string_view kReasonLineB = "行目の値を読み込めません";
inline constexpr std::string_view kReasonPathLineBreak = "取り出し元のパスに改行があります";
inline constexpr std::string_view kReasonPathNul = "取り出し元のパスにNULがあります";
inline constexpr std::string_view kReasonBadExtension = "拡張子がmp2、mp3、mpaのどれでもありません";
inline constexpr std::string_view kReasonExtensionMismatch =
    "拡張子が取り出し元のファイル名と合いません";
inline constexpr std::string_view kReasonNoExtension =
    "取り出し元のファイル名が「.」と3文字の拡張子で終わっていません";
inline constexpr std::string_view kReasonNoFrameAtStart =
    "取り出し元の開始位置にフレームがありません";
inline constexpr std::string_view kClose = ")";

}  // namespace splicora::cutsplice::texts
