// The window's own words: captions, tooltips, the message box and the log
// lines of the window itself, exactly as shown. The analysis and the cut and
// splice commands bring their own texts.
#pragma once

#include <QString>

namespace splicora::window::texts {

inline const QString kWindowTitle = QStringLiteral("Splicora v1.02");
// Title of the one message box: the program's title.
inline const QString kProgramTitle = QStringLiteral("Splicora");

// Captions.
inline const QString kCommand1 = QStringLiteral("Mpeg Audio 読込");
// One "&" on screen: a label without a buddy shows it as it stands.
inline const QString kLabel4 = QStringLiteral("ファイル名 (D&D対応)");
inline const QString kLabel5 = QStringLiteral("Mpeg Audio 情報");
inline const QString kLabel3 = QStringLiteral("処理ログ");
inline const QString kFrame1 = QStringLiteral("操作");
inline const QString kLabel2 = QStringLiteral("取り出し位置");
inline const QString kCommand4 = QStringLiteral("開始");
inline const QString kCommand5 = QStringLiteral("終了");
inline const QString kFrame2 = QStringLiteral("設定");
inline const QString kCheck1 = QStringLiteral("INIファイルを作成しない");
inline const QString kCheck2 = QStringLiteral("Vrexを読み込んだら即再生する");
inline const QString kListHeader = QStringLiteral("Loc");

// About text: a credit line, a blank line, and the address line. There is no
// web site, so the address line names the program and its version.
inline const QString kAboutCredit = QStringLiteral("Splicora 開発チーム");
inline const QString kAboutAddress = QStringLiteral("Splicora v1.02");

// Tooltips.
inline const QString kTipText3 = QStringLiteral("D&Dに対応しています");
inline const QString kTipFrameLabel = QStringLiteral("クリックで直接入力ができます");
inline const QString kTipCommand7 = QStringLiteral("開始位置から再生");
inline const QString kTipCommand2 = QStringLiteral("停止");
inline const QString kTipCommand8 = QStringLiteral("取り出し部分を再生");
inline const QString kTipCommand10 = QStringLiteral("終了フレーム約3秒前から再生");
inline const QString kTipCommand11 = QStringLiteral("終了フレームから約3秒間の再生");
inline const QString kTipCommand9 = QStringLiteral("再生範囲制限を解除する");
inline const QString kTipCommand6 = QStringLiteral("取り出し実行");
inline const QString kTipCommand3 = QStringLiteral("置き換え（書き戻し）");
// The player's strip: what the mouse and the keys do there.
inline const QString kTipSeekBar = QStringLiteral(
    "再生位置（クリックで移動、ドラッグで範囲を選択）\n"
    "Ctrl+ホイール / + / -：拡大・縮小　0：全体を表示　ホイール：スクロール\n"
    "Space：再生 / 停止　I / O：再生位置を開始 / 終了に\n"
    "← / →：1フレーム移動　Shift+← / →：1秒移動　Home / End：先頭 / 末尾\n"
    "Delete：範囲を削除　Ctrl+Z / Ctrl+Y：元に戻す / やり直し　Ctrl+S：編集したファイルを書き出す");

// The drop road's one message box.
inline const QString kNotMpegAudio = QStringLiteral("Mpeg Audioではありません");

// Dialog filters, written as description|patterns.
inline const QString kAudioFilter = QStringLiteral("(*.mp2;*.mp3;*.mpa)|*.mp2;*.mp3;*.mpa");
inline const QString kRecordFilter = QStringLiteral("(*.ini)|*.ini");
inline const QString kWavFilter =
    QStringLiteral("(*.wav;*.flac;*.aiff)|*.wav;*.flac;*.aiff");

// The question before a cut or a write-back replaces an existing file with
// other bytes; the names follow, one a line.
inline const QString kAskOverwrite =
    QStringLiteral("次のファイルは既にあり、内容が異なります。上書きしますか？\n");

// Log lines of the window itself.
inline const QString kPlayerCannotOpen =
    QStringLiteral("プレーヤーでファイルを開けません。解析を中断します。(");
inline const QString kNoSuchFrame =
    QStringLiteral("フレーム位置が見つかりません。取り出しを中止します。");
inline const QString kCutNotOverwritten =
    QStringLiteral("既存のファイルを上書きしないため、取り出しを中止します。");
inline const QString kReplaceNotOverwritten =
    QStringLiteral("既存のファイルを上書きしないため、置き換えを中止します。");
// Escape during a cut or a write-back: nothing was written.
inline const QString kCutCancelled =
    QStringLiteral("取り消されたため、取り出しを中止しました。ファイルは書き込まれていません。");
inline const QString kReplaceCancelled =
    QStringLiteral("取り消されたため、置き換えを中止しました。ファイルは書き込まれていません。");

// A file the analysis refused (VBR, over 2 GiB), read frame by frame: its
// frame count, average bitrate (kb/s) and exact length (h:mm:ss.mmm).
inline const QString kStreamOpened =
    QStringLiteral("フレーム単位で読み込みました。総フレーム数 %1、平均ビットレート %2kb/s、演奏時間 %3");

// The edit list: the strip's menu entries (the keys are shown beside them).
inline const QString kMenuDelete = QStringLiteral("範囲を削除");
inline const QString kMenuGainUp = QStringLiteral("音量を上げる");
inline const QString kMenuGainDown = QStringLiteral("音量を下げる");
inline const QString kMenuFadeIn = QStringLiteral("フェードイン");
inline const QString kMenuFadeOut = QStringLiteral("フェードアウト");
inline const QString kMenuUndo = QStringLiteral("元に戻す");
inline const QString kMenuRedo = QStringLiteral("やり直す");
inline const QString kMenuWriteEdits = QStringLiteral("編集したファイルを書き出す");
// The strip's menu: the command line's other roads.
inline const QString kMenuExportWav = QStringLiteral("範囲をWAVで書き出す");
inline const QString kMenuFromWav = QStringLiteral("WAVから書き戻す");
inline const QString kMenuReencode = QStringLiteral("編集したカットを音声として書き戻す");
inline const QString kMenuRepairSeams = QStringLiteral("継ぎ目を無音にして書き戻す");
inline const QString kMenuSplitSilence = QStringLiteral("無音で分割");
// The question before another file replaces unwritten edits.
inline const QString kAskDropEdits =
    QStringLiteral("書き出していない編集があります。編集を破棄して別のファイルを開きますか？");
// Log lines of the edit list's writing.
inline const QString kNoEdits = QStringLiteral("書き出す編集がありません。");
// "削除: フレーム " first "-" last, worded as the level commands' lines.
inline const QString kDeletedFrames = QStringLiteral("削除: フレーム ");
// The seam healer's reason follows, then ")".
inline const QString kDeletionFailed =
    QStringLiteral("範囲を削除できません。編集の書き出しを中止します。(");
inline const QString kEditsNotOverwritten =
    QStringLiteral("既存のファイルを上書きしないため、編集の書き出しを中止します。");
inline const QString kEditsCancelled = QStringLiteral(
    "取り消されたため、編集の書き出しを中止しました。ファイルは書き込まれていません。");

// Log lines of the export and the split from the strip's menu.
inline const QString kExportNoAnalysis =
    QStringLiteral("ファイルを解析できないため、書き出しを中止します。");
inline const QString kExportNotOverwritten =
    QStringLiteral("既存のファイルを上書きしないため、書き出しを中止します。");
inline const QString kExportCancelled = QStringLiteral(
    "取り消されたため、書き出しを中止しました。ファイルは書き込まれていません。");
inline const QString kSplitNotOverwritten =
    QStringLiteral("既存のファイルを上書きしないため、分割を中止します。");
inline const QString kSplitCancelled = QStringLiteral(
    "取り消されたため、分割を中止しました。ファイルは書き込まれていません。");
inline const QString kNoSilence =
    QStringLiteral("-48 dBFS未満で2秒を超える無音が見つかりません。分割を中止します。");
// The seam healer's reason follows, then ")".
inline const QString kReencodeFailed =
    QStringLiteral("編集したカットを書き戻せません。置き換えを中止します。(");
// The reason follows, then ")".
inline const QString kSplitFailed = QStringLiteral("分割できません。分割を中止します。(");

// The minute-second text.
inline const QString kMinutes = QStringLiteral("分");
inline const QString kSeconds = QStringLiteral("秒");

}  // namespace splicora::window::texts
