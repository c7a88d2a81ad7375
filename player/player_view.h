// The player's own display and controls, in the strip that the window gives
// it: a seek bar over the whole media with the selection as a highlighted span
// and the playhead, the current time and the length, play/pause and stop
// buttons, the volume, and a note when no sound reaches a device.
//
// The view follows the player's display signals (mediaChanged, positionTick,
// selectionChanged, outputAvailabilityChanged, stateChanged) and never reads
// the player's getters. Painting costs the same whatever the media's length.
#pragma once

#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

namespace splicora::player {

class MediaPlayer;

// The seek bar: the whole media from left to right.
class SeekBar : public QWidget {
    Q_OBJECT
  public:
    explicit SeekBar(QWidget* parent = nullptr);

    void setLength(double seconds);
    void setSelection(double startSeconds, double endSeconds);
    void setPosition(double seconds);  // ignored while the user drags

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
    double secondsAt(int x) const;
    int xAt(double seconds) const;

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
