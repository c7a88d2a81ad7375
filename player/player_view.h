// The player's own display and controls, in the strip that the window gives
// it: a seek bar over the whole media showing the file's loudness envelope,
// with the selection as a highlighted span and the playhead, the current time
// and the length, play/pause and stop buttons, the volume, and a note when no
// sound reaches a device.
//
// The view follows the player's display signals (mediaChanged, positionTick,
// selectionChanged, outputAvailabilityChanged, stateChanged) and never reads
// the player's getters. The envelope comes from its own overview runner,
// which the window starts for each file it loads. The bar zooms from the
// whole file down to 4 device pixels per frame (Ctrl+wheel, +/-; 0 shows the
// whole file) and the wheel pans; a paint costs about the same at every zoom
// and whatever the media's length (see EnvelopePeaks).
#pragma once

#include <QByteArray>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "edit_marks_painter.h"
#include "envelope_peaks.h"
#include "strip_view_math.h"

class QLabel;
class QPainter;
class QSlider;
class QToolButton;

namespace splicora::player {

class MediaPlayer;
class OverviewRunner;

// The seek bar: the media (the whole of it, or the zoomed part) from left to
// right, with its loudness envelope. A click seeks; a press on the playhead
// drags it; a drag elsewhere (3 pixels or more) selects frames.
class SeekBar : public QWidget {
    Q_OBJECT
  public:
    explicit SeekBar(QWidget* parent = nullptr);

    void setLength(double seconds);
    // The player's limits. Tinted as the selection until a range is set;
    // from then on marked along the bar's bottom edge.
    void setSelection(double startSeconds, double endSeconds);
    // The range chosen for cutting, tinted at all times.
    void setRange(double startSeconds, double endSeconds);
    void setPosition(double seconds);  // ignored while the user drags

    // The loudness envelope: one peak byte per frame (see
    // overview::peakByte), laid over the bar with frame k at k / frames of
    // the length. Frames not given yet are left blank. Clearing the
    // envelope takes the range away too.
    void clearEnvelope();
    // A count set as fixed (the analysis's) is kept until the next clear;
    // others (the overview's own) apply only until then.
    void setEnvelopeFrameCount(int64_t frames, bool fixed);
    void addEnvelopePeaks(int64_t firstFrame, const QByteArray& peaks);
    int64_t envelopeFrameCount() const { return m_envFrames; }

    // Zoom: by factor around the playhead (above 1 closer), and back to the
    // whole media. The shown frames follow the envelope's frame count; with
    // none there is no zoom.
    void zoomAtPlayhead(double factor);
    void showWholeMedia();
    strip::View view() const { return m_view; }
    // The factor of one step of the +/- keys.
    static constexpr double kZoomStep = 2.0;

    // The edits to show over the envelope.
    void setEditMarks(std::vector<EditMark> marks);
    const std::vector<EditMark>& editMarks() const { return m_editMarks; }

    double length() const { return m_length; }
    double shownPosition() const { return m_position; }
    bool isDragging() const { return m_drag != Drag::None; }

    QSize sizeHint() const override;

  signals:
    // The user moves the playhead: while dragging (final false) and when the
    // button is let go or a key was pressed (final true).
    void seekRequested(double seconds, bool final);
    // The user dragged across the bar: the whole frames at the press and at
    // the release (frame k at k / frames of the media, the envelope's frame
    // count), first <= last.
    void framesSelected(qint64 firstFrame, qint64 lastFrame);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QRect grooveRect() const;
    QRect envelopeRect() const;
    int deviceColumns() const;
    bool zoomable() const { return m_envFrames > 0 && m_length > 0; }
    double fractionAt(double x) const;  // of the media, at x in the bar
    double secondsAt(int x) const;
    double xAtExact(double seconds) const;
    int xAt(double seconds) const;
    void setView(strip::View v);
    void paintTint(QPainter& p, double from, double to, const QColor& colour);
    void paintEnvelope(QPainter& p, qreal dpr);

    EnvelopePeaks m_envPeaks;
    int64_t m_envFrames = 0;  // the time axis in frames
    bool m_envFramesFixed = false;
    strip::View m_view;  // in frames, when m_envFrames > 0
    std::vector<EditMark> m_editMarks;
    double m_length = 0.0;
    double m_selStart = -1.0;
    double m_selEnd = 0.0;
    bool m_rangeSet = false;
    double m_rangeStart = 0.0;
    double m_rangeEnd = 0.0;
    double m_position = 0.0;
    // The mouse: a press that may become a click or a selection, a
    // selection being dragged, or the playhead being dragged.
    enum class Drag { None, Pending, Select, Scrub };
    Drag m_drag = Drag::None;
    int m_pressX = 0;
    int m_dragX = 0;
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
