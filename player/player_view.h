// The player's own display and controls, in the strip that the window gives
// it: a seek bar over the whole media showing the file's loudness envelope,
// with the selection as a highlighted span and the playhead, the current time
// and the length, play/pause and stop buttons, the volume, and a note when no
// sound reaches a device.
//
// The view follows the player's display signals (mediaChanged, positionTick,
// selectionChanged, outputAvailabilityChanged, stateChanged) and never reads
// the player's getters. The envelope comes from its own overview runner,
// which the window starts for each file it loads. Painting costs the same
// whatever the media's length: the envelope's columns are worked out whole
// for a new size or frame count, and a new batch of peaks redoes only the
// columns over its frames.
#pragma once

#include <QByteArray>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "edit_marks_painter.h"

class QLabel;
class QPainter;
class QSlider;
class QToolButton;

namespace splicora::player {

class MediaPlayer;
class OverviewRunner;

// The seek bar: the whole media from left to right, with its loudness
// envelope.
class SeekBar : public QWidget {
    Q_OBJECT
  public:
    explicit SeekBar(QWidget* parent = nullptr);

    void setLength(double seconds);
    void setSelection(double startSeconds, double endSeconds);
    void setPosition(double seconds);  // ignored while the user drags

    // The loudness envelope: one peak byte per frame (see
    // overview::peakByte), laid over the bar with frame k at k / frames of
    // the length. Frames not given yet are left blank.
    void clearEnvelope();
    // A count set as fixed (the analysis's) is kept until the next clear;
    // others (the overview's own) apply only until then.
    void setEnvelopeFrameCount(int64_t frames, bool fixed);
    void addEnvelopePeaks(int64_t firstFrame, const QByteArray& peaks);
    int64_t envelopeFrameCount() const { return m_envFrames; }

    // The edits to show over the envelope.
    void setEditMarks(std::vector<EditMark> marks);
    const std::vector<EditMark>& editMarks() const { return m_editMarks; }

    double length() const { return m_length; }
    double shownPosition() const { return m_position; }
    bool isDragging() const { return m_dragging; }

    QSize sizeHint() const override;

  signals:
    // The user moves the playhead: while dragging (final false) and when the
    // button is let go or a key was pressed (final true).
    void seekRequested(double seconds, bool final);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QRect grooveRect() const;
    QRect envelopeRect() const;
    double secondsAt(int x) const;
    int xAt(double seconds) const;
    void paintEnvelope(QPainter& p, qreal dpr);
    void updateColumns(int columns);
    void updateColumn(int column);

    std::vector<uint8_t> m_envPeaks;  // one per frame; kNoPeak where not known yet
    int64_t m_envFrames = 0;          // the time axis in frames
    bool m_envFramesFixed = false;
    std::vector<uint8_t> m_envColumns;  // per device pixel column, for painting
    bool m_envColumnsValid = false;
    std::vector<EditMark> m_editMarks;
    double m_length = 0.0;
    double m_selStart = -1.0;
    double m_selEnd = 0.0;
    double m_position = 0.0;
    bool m_dragging = false;
};

class PlayerView : public QWidget {
    Q_OBJECT
  public:
    explicit PlayerView(MediaPlayer* player, QWidget* parent = nullptr);

    // "m:ss.s" for a time in seconds.
    static QString timeText(double seconds);

    SeekBar* seekBar() const { return m_seek; }
    OverviewRunner* overviewRunner() const { return m_overview; }

    // Starts the loudness envelope of path, replacing the shown one; a
    // running one is stopped at once. An undecodable file leaves the bar
    // empty.
    void startOverview(const QString& path);
    // Lays the envelope on the analysis's frame count, so that frame k sits
    // where the range controls put it.
    void setOverviewFrameCount(int64_t frames);
    // Stops the overview and empties the bar.
    void clearOverview();

  private:
    void onStateChanged(int oldState, int newState);
    void onMediaChanged(double lengthSeconds);
    void onPositionTick(double seconds);
    void onOutputAvailability(bool available);
    void onSeekRequested(double seconds, bool final);
    void onPlayPauseClicked();
    void updateTimeLabel();
    void updatePlayButton();

    MediaPlayer* m_player;
    SeekBar* m_seek;
    OverviewRunner* m_overview;
    QToolButton* m_playPause;
    QToolButton* m_stop;
    QLabel* m_time;
    QLabel* m_noOutput;
    QSlider* m_volume;
    double m_length = 0.0;
    double m_position = 0.0;
    bool m_playing = false;
};

}  // namespace splicora::player
