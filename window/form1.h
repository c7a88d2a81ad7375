// Form1, the one window: the file-opening controls, the info, tag and log
// panes, the operations frame with the range rows and the preview and cut
// buttons, the media player, the two options and the about text. It hosts
// the analysis (kaiseki) and keeps the window state variables.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "cutsplice.h"
#include "edit_list.h"
#include "file_io.h"
#include "host.h"
#include "stream.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QPlainTextEdit;
class QProgressBar;
class QAction;
class QMenu;
class QPoint;
class QPushButton;
class QShortcut;
class QTimer;
class QTreeView;

namespace splicora::player {
class MediaPlayer;
class SeekBar;
}  // namespace splicora::player
namespace splicora::stream {
class Stream;
}

namespace splicora::window {

class CheckBox;
class ClickLabel;
class ComparingFileSystem;
class DropLineEdit;
class FrameIndexModel;
class KeyTable;
class LongOperation;
class SpinControl;

struct Form1Options {
    // The settings file; empty for splcra.ini beside the program (or in the
    // user's configuration folder when that folder is read-only).
    QString settingsPath;
    // Files are read and written through this; null for the real file system.
    analysis::FileSystem* fileSystem = nullptr;
    // When set, the settings are read from here instead and still written to
    // settingsPath (the file beside a read-only program folder).
    QString settingsReadPath;
};

class Form1 : public QWidget, public analysis::AnalysisHost, public cutsplice::LogSink {
    Q_OBJECT
  public:
    // The player is not owned; it must outlive the window. The constructor
    // runs the Load event, the settings file included.
    explicit Form1(player::MediaPlayer* player, Form1Options options = {},
                   QWidget* parent = nullptr);
    ~Form1() override;

    // The load-and-analyse procedure. A call made while an analysis runs (a
    // drop or a dialog load during the scan) is deferred: the newest such
    // path is analysed once the running analysis has ended.
    void kaiseki(const QString& path);
    // Opens path as a drop of that one file on the path box would (the
    // program's FILE argument).
    void dropPath(const QString& path);

    // The window state variables.
    int16_t playing() const { return m_playing; }
    int32_t startFrame() const { return m_startFrame; }
    int32_t endFrame() const { return m_endFrame; }
    int32_t headSkip() const { return m_headSkip; }
    int32_t calcSeconds() const { return m_calcSeconds; }
    double mediaSeconds() const { return m_mediaSeconds; }
    double secPerFrame() const { return m_secPerFrame; }
    int32_t lastFrameLen() const { return m_lastFrameLen; }
    const FrameIndexModel& frameIndex() const { return *m_frameIndex; }
    // The stream model of a file the analysis refused; null otherwise.
    const stream::Stream* streamModel() const { return m_stream ? &*m_stream : nullptr; }
    bool analysing() const { return m_analysing; }
    // True while a cut or a write-back runs (its check, question and writing).
    bool operating() const;
    QString settingsPath() const { return m_settingsPath; }
    // The edits made to the loaded file and not written into it.
    const EditList& edits() const { return m_edits; }
    QString settingsReadPath() const { return m_settingsReadPath; }

    // A pane's text with its line ends as CR LF.
    static QString paneText(const QPlainTextEdit* pane);

    // AnalysisHost and LogSink.
    void mesOut(const std::string& line) override;
    void appendPane(analysis::Pane pane, const std::string& text) override;
    void clearTexts() override;
    void setCaption(analysis::Caption label, const std::string& text) override;
    void setProgress(int value) override;
    void disableControls() override { mukou(); }
    void processEvents() override;
    bool shouldStop() override { return m_closing; }

    void mes_out(const QString& line);
    void mukou();
    void yuukou();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Layout (form1.cpp).
    void buildControls();
    void applyTabOrder();
    void load();
    // Settings (form1_settings.cpp).
    void readSettingsFile();
    void writeSettingsFile();
    void moveOntoScreen();
    // Analysis host (form1_analysis.cpp).
    void runKaiseki(const QString& path);
    void setUpRange(int32_t frames);
    void continueWithStream(const QString& path, bool playerHasFile);
    QPlainTextEdit* pane(analysis::Pane pane) const;
    QLabel* captionLabel(analysis::Caption label) const;
    // Long operations (form1_operation.cpp). A command that writes files runs
    // off the window's thread in two steps: dry, to learn whether it would
    // replace an existing file with other bytes (then the user is asked, and
    // a No logs declinedLine), and for real. Escape cancels either step.
    struct WritingCommand {
        // The core's command; it runs once dry (see outputs) and once for real.
        std::function<void(analysis::FileSystem&, cutsplice::LogSink&)> run;
        // The files it writes, when they are known before it runs. While
        // none of them exists the dry run is left out: there is nothing to
        // ask about, and a file that appears at one meanwhile is kept (the
        // command stops instead of replacing it, and declinedLine is logged).
        std::vector<std::string> outputs;
        // What it is thought to write, or, when set, a better estimate
        // worked out off the window's thread before the first step.
        int64_t expectedBytes = 0;
        std::function<int64_t(analysis::FileSystem&)> estimate;
        QString declinedLine;
        QString cancelledLine;
        // On the window's thread after each step, cancelled or not; real is
        // false after the dry run.
        std::function<void(bool real)> afterStep;
    };
    void setUpOperations();
    void runWritingCommand(WritingCommand command);
    void checkedForOverwrite(const std::shared_ptr<WritingCommand>& command);
    void writeForReal(const std::shared_ptr<WritingCommand>& command, int64_t expectedBytes,
                      bool keepExisting);
    void writingEnded(const std::shared_ptr<WritingCommand>& command);
    // The controls that would start another operation or change the file
    // are held disabled while one runs, and the progress bar shows it.
    void holdControls();
    void releaseControls();
    void showOperationProgress();

    // Event handlers (form1_open.cpp, form1_range.cpp, form1_previews.cpp,
    // form1_cut.cpp).
    // Opens the file dialog and analyses the chosen MPEG audio file.
    void command1Click();
    // Analyses a file dropped on the path box, or says it is not MPEG audio.
    void text3Drop(const QMimeData* data);
    // Shows the new start frame and its time.
    void upDown3Change();
    // Shows the new end frame and its time.
    void upDown4Change();
    // Opens the box for typing the start frame.
    void label9Click();
    // Opens the box for typing the end frame.
    void label10Click();
    // Takes the typed start frame on Enter.
    void text5KeyPress(int keyAscii);
    // Takes the typed end frame on Enter.
    void text6KeyPress(int keyAscii);
    // Makes the player's position the start frame.
    void command4Click();
    // Makes the player's position the end frame.
    void command5Click();
    // Plays from the start frame to the end of the file.
    void command7Click();
    // Stops playing.
    void command2Click();
    // Plays the chosen range.
    void command8Click();
    // Plays the last 3 seconds before the end frame.
    void command10Click();
    // Plays 3 seconds from the frame after the end frame.
    void command11Click();
    // Lifts the player's range limits and goes back to the beginning.
    void command9Click();
    // Cuts the chosen range into a new file with its record.
    void command6Click();
    // Writes an edited cut back into its source through a chosen record.
    void command3Click();
    // Follows playing and stopping; a stop goes back to the start frame.
    void mediaPlayer1StateChange(int oldState, int newState);

    // The edit list (form1_edits.cpp): the keys and the strip's menu act on
    // the current range through these.
    void setUpEdits();
    // Puts the chosen range into the edit list as deleted.
    void deleteRangeClick();
    // Makes the chosen range one step (1.5 dB) louder.
    void gainUpClick();
    // Makes the chosen range one step (1.5 dB) quieter.
    void gainDownClick();
    // Fades the chosen range in from silence.
    void fadeInClick();
    // Fades the chosen range out to silence.
    void fadeOutClick();
    // Takes the newest edit back.
    void undoClick();
    // Puts the edit taken back last in again.
    void redoClick();
    // Writes the edited file NAME-edit.EXT beside the source.
    void writeEditsClick();
    bool editsAllowed() const;
    void addEdit(EditKind kind, int steps = 0);
    void showEdits();
    bool leaveEdits();
    void dropEdits();

    // The strip's menu (form1_menu.cpp).
    void setUpStripMenu();
    // Shows the strip's menu with what can be done now.
    void showStripMenu(const QPoint& globalPos);
    void updateStripMenu();
    // Writes the chosen range as WAV with its record, as the command line's export.
    void exportWavClick();
    // Writes an edited WAV back into its source through the record beside it.
    void fromWavClick();
    // Writes an edited cut back with the frames after each seam silenced.
    void repairSeamsClick();
    // Writes an edited cut back as audio, re-encoded in place of its frames.
    void reencodeClick();
    // Splits the loaded file at its silences into NAME-01.EXT, NAME-02.EXT, ...
    void splitSilenceClick();
    static int64_t recordSourceSize(const std::string& record, analysis::FileSystem& fs);
    std::optional<std::string> recordOutput(const std::string& record);
    void runWriteBack(const std::string& record,
                      std::function<void(analysis::FileSystem&, cutsplice::LogSink&)> run);

    // The range rows' shared steps (form1_range.cpp): a frame label's entry
    // box shown in its place at `top` (1/1440 inch in the frame), and the
    // player's position taken into a row's time label, frame label and spin
    // control, the frame at least `least`.
    void openEntryBox(QLineEdit* box, QLabel* label, int top);
    void takePlayerPosition(QLabel* timeLabel, QLabel* frameLabel, SpinControl* spin,
                            int32_t least);
    // The frame typed into Text5 or Text6 taken, when the row's rules
    // allow it.
    bool takeEntry(QLineEdit* box);
    // An entry box's text with a typed time ("m:ss.f", "h:mm:ss") read as
    // the frame that holds it, as the command line reads times; other text
    // as it stands.
    QString entryText(const QLineEdit* box);
    // A frame (the analysis's number) put into an entry box and taken as if
    // typed there and entered; a frame the box refuses leaves its text as
    // it was.
    void enterFrame(QLineEdit* box, int64_t frame);

    // The player's strip (form1_strip.cpp): its tooltip and its drag, and
    // the range tinted on it.
    player::SeekBar* seekBar() const;
    void setUpStrip();
    // Tints the start and end frames' range on the strip.
    void showRangeOnStrip();
    // Takes the frames dragged across on the strip as start and end.
    void stripFramesSelected(qint64 firstFrame, qint64 lastFrame);

    // Keyboard shortcuts (form1_keys.cpp): the table, and the actions it
    // names.
    void setUpKeys();
    // Plays from the playhead, or stops playing.
    void playOrStopKey();
    // Moves the playhead by a number of frames or seconds.
    void stepFramesKey(int frames);
    void stepSecondsKey(double seconds);
    // Moves the playhead to a time, kept within the media.
    void seekKey(double seconds);

    player::MediaPlayer* m_player;
    analysis::FileSystem* m_fs;
    QString m_settingsPath;      // written at close
    QString m_settingsReadPath;  // read at load

    // Window state variables.
    int16_t m_playing = 0;
    int32_t m_startFrame = 0;
    int32_t m_endFrame = 0;
    int32_t m_headSkip = 0;
    int32_t m_calcSeconds = 0;
    double m_mediaSeconds = 0.0;
    double m_secPerFrame = 0.0;
    int32_t m_lastFrameLen = 0;
    // The analysed file's own last-frame region, the end frame's length when
    // a range ends at the last frame: last_frame_len may hold a record's
    // value since, which is the length of that record's end frame.
    int32_t m_fileLastFrameLen = 0;
    analysis::FrameKind m_frameKind;  // of the analysed file, which a cut must still hold
    // A file the analysis refused (VBR, over 2 GiB) as the stream model reads
    // it; the range controls then count its frames.
    std::optional<stream::Stream> m_stream;

    EditList m_edits;
    QAction* m_deleteAction = nullptr;
    QAction* m_gainUpAction = nullptr;
    QAction* m_gainDownAction = nullptr;
    QAction* m_fadeInAction = nullptr;
    QAction* m_fadeOutAction = nullptr;
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;
    QAction* m_writeEditsAction = nullptr;
    QMenu* m_stripMenu = nullptr;
    QAction* m_exportAction = nullptr;
    QAction* m_fromWavAction = nullptr;
    QAction* m_reencodeAction = nullptr;
    QAction* m_repairSeamsAction = nullptr;
    QAction* m_splitAction = nullptr;

    bool m_analysing = false;
    bool m_closing = false;
    // The long operation: the dry run's file system, the operation (after
    // it, so that it is stopped first), the controls it holds with their
    // state before, the progress bar's value before, and the part of the
    // bar the running step fills (the dry run the first half, the writing
    // the second, or the whole bar without a dry run).
    std::unique_ptr<ComparingFileSystem> m_compare;
    std::unique_ptr<LongOperation> m_operation;
    QList<QPair<QWidget*, bool>> m_heldControls;
    int m_barBefore = 0;
    int m_progressBase = 0;
    int m_progressSpan = 100;
    QTimer* m_progressTimer = nullptr;
    QShortcut* m_cancelKey = nullptr;
    std::optional<QString> m_pendingPath;
    // The keyboard's shortcuts; the stream model that typed times are read
    // against, read at the first time typed for the file at its path.
    KeyTable* m_keys = nullptr;
    std::shared_ptr<const stream::Stream> m_timeModel;
    QString m_timeModelPath;
    // The scan asks to yield once per frame; the window yields when a few
    // milliseconds have passed since the last turn of the event loop.
    QElapsedTimer m_yieldClock;
    qint64 m_lastYieldNs = -1;

    // Controls, by their names.
    QPushButton* Command1;          // opens a file through the dialog
    QLabel* Label4;                 // caption of the path box
    DropLineEdit* Text3;            // the analysed file's path; takes drops
    QProgressBar* ProgressBar1;     // the analysis's progress
    QLabel* Label5;                 // caption of the info pane
    QPlainTextEdit* Text1;          // info pane: the stream's properties
    QPlainTextEdit* Text4;          // tag pane: the file's tag
    QLabel* Label3;                 // caption of the log
    QPlainTextEdit* Text2;          // the log
    QTreeView* ListView2;           // the frame index (hidden)
    FrameIndexModel* m_frameIndex;  // each frame's byte position
    QGroupBox* Frame1;              // the operations frame
    QLabel* Label2;                 // caption of the range rows
    QPushButton* Command4;          // takes the player's position as start
    ClickLabel* Label9;             // the start frame; a click opens Text5
    SpinControl* UpDown3;           // steps the start frame
    QLabel* Label7;                 // the start frame's time
    QPushButton* Command5;          // takes the player's position as end
    ClickLabel* Label10;            // the end frame; a click opens Text6
    SpinControl* UpDown4;           // steps the end frame
    QLabel* Label8;                 // the end frame's time
    QPushButton* Command7;          // plays from the start frame
    QPushButton* Command2;          // stops playing (in Command7's place)
    QPushButton* Command8;          // plays the range
    QPushButton* Command10;         // plays the 3 seconds before the end frame
    QPushButton* Command11;         // plays the 3 seconds after the end frame
    QPushButton* Command9;          // lifts the player's range limits
    QPushButton* Command6;          // cuts the range out
    QPushButton* Command3;          // writes an edited cut back
    QLineEdit* Text5;               // typed start frame
    QLineEdit* Text6;               // typed end frame
    QWidget* MediaPlayer1;          // the player's strip
    QGroupBox* Frame2;              // the settings frame
    CheckBox* Check1;               // do not write the cut's record file
    CheckBox* Check2;               // play as soon as a file is analysed
    QLabel* Label6;                 // the about text
};

}  // namespace splicora::window
