// Form1, the one window: the file-opening controls, the info, tag and log
// panes, the operations frame with the range rows and the preview and cut
// buttons, the media player, the two options and the about text. It hosts
// the analysis (kaiseki) and keeps the window state variables.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "cutsplice.h"
#include "file_io.h"
#include "host.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeView;

namespace splicora::player {
class MediaPlayer;
}

namespace splicora::window {

class CheckBox;
class ClickLabel;
class DropLineEdit;
class FrameIndexModel;
class SpinControl;

struct Form1Options {
    // The settings file; empty for splcra.ini beside the program (or in the
    // user's configuration folder when that folder is read-only).
    QString settingsPath;
    // Files are read and written through this; null for the real file system.
    analysis::FileSystem* fileSystem = nullptr;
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
    bool analysing() const { return m_analysing; }
    QString settingsPath() const { return m_settingsPath; }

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
    void buildControls();
    void applyTabOrder();
    void load();
    void readSettingsFile();
    void writeSettingsFile();
    void moveOntoScreen();
    void runKaiseki(const QString& path);
    QPlainTextEdit* pane(analysis::Pane pane) const;
    QLabel* captionLabel(analysis::Caption label) const;

    // Event handlers.
    void command1Click();
    void text3Drop(const QMimeData* data);
    void upDown3Change();
    void upDown4Change();
    void label9Click();
    void label10Click();
    void text5KeyPress(int keyAscii);
    void text6KeyPress(int keyAscii);
    void command4Click();
    void command5Click();
    void command7Click();
    void command2Click();
    void command8Click();
    void command10Click();
    void command11Click();
    void command9Click();
    void command6Click();
    void command3Click();
    void mediaPlayer1StateChange(int oldState, int newState);

    player::MediaPlayer* m_player;
    analysis::FileSystem* m_fs;
    QString m_settingsPath;

    // Window state variables.
    int16_t m_playing = 0;
    int32_t m_startFrame = 0;
    int32_t m_endFrame = 0;
    int32_t m_headSkip = 0;
    int32_t m_calcSeconds = 0;
    double m_mediaSeconds = 0.0;
    double m_secPerFrame = 0.0;
    int32_t m_lastFrameLen = 0;
    analysis::FrameKind m_frameKind;  // of the analysed file, which a cut must still hold

    bool m_analysing = false;
    bool m_closing = false;
    std::optional<QString> m_pendingPath;
    // The scan asks to yield once per frame; the window yields when a few
    // milliseconds have passed since the last turn of the event loop.
    QElapsedTimer m_yieldClock;
    qint64 m_lastYieldNs = -1;

    // Controls, by their names.
    QPushButton* Command1;
    QLabel* Label4;
    DropLineEdit* Text3;
    QProgressBar* ProgressBar1;
    QLabel* Label5;
    QPlainTextEdit* Text1;
    QPlainTextEdit* Text4;
    QLabel* Label3;
    QPlainTextEdit* Text2;
    QTreeView* ListView2;
    FrameIndexModel* m_frameIndex;
    QGroupBox* Frame1;
    QLabel* Label2;
    QPushButton* Command4;
    ClickLabel* Label9;
    SpinControl* UpDown3;
    QLabel* Label7;
    QPushButton* Command5;
    ClickLabel* Label10;
    SpinControl* UpDown4;
    QLabel* Label8;
    QPushButton* Command7;
    QPushButton* Command2;
    QPushButton* Command8;
    QPushButton* Command10;
    QPushButton* Command11;
    QPushButton* Command9;
    QPushButton* Command6;
    QPushButton* Command3;
    QLineEdit* Text5;
    QLineEdit* Text6;
    QWidget* MediaPlayer1;
    QGroupBox* Frame2;
    CheckBox* Check1;
    CheckBox* Check2;
    QLabel* Label6;
};

}  // namespace splicora::window
