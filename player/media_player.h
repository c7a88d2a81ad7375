// The media player as the window sees it: open, length, position,
// selection start and end, play, stop, and the state-change event.
// Times are seconds as double, counted from the start of the media.
#pragma once

#include <QObject>
#include <QString>

#include "preview_plan.h"

namespace splicora::player {

class MediaPlayer : public QObject {
    Q_OBJECT
public:
    // States carried as the second argument of stateChanged.
    static constexpr int kStopped = 0;
    static constexpr int kPaused = 1;  // raised only by the player's own pause
    static constexpr int kPlaying = 2;

    using QObject::QObject;
    ~MediaPlayer() override = default;

    // Replaces any earlier media and starts no playback. Returns false when the
    // file cannot be read (missing, a folder, no permission); length() is then
    // 0. A readable file without decodable audio opens with length 0.
    virtual bool open(const QString& path) = 0;
    // Exact length in seconds, valid as soon as open() returns.
    virtual double length() = 0;
    virtual void setPosition(double seconds) = 0;
    virtual double position() = 0;
    // -1 means no lower limit.
    virtual void setSelectionStart(double seconds) = 0;
    // Playback stops by itself on reaching it.
    virtual void setSelectionEnd(double seconds) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    // For the player's own controls (the window never calls them): holds
    // playback at the position (new state kPaused; play() goes on from
    // there), and sets the loudness from 0 (silent) to 1 (as decoded).
    virtual void pause() { stop(); }
    virtual void setVolume(double volume) { Q_UNUSED(volume); }
    // What the previews play of an edited file: deleted stretches skipped,
    // level changes applied. Opening another file forgets it.
    virtual void setPreviewPlan(const PreviewPlan& plan) { Q_UNUSED(plan); }

signals:
    // oldState is not meaningful to the window; newState is kPlaying once
    // playback has begun and kStopped once it has stopped, whatever stopped it.
    void stateChanged(int oldState, int newState);

    // For the player's own display only (the window never listens): the
    // current media's length, the playhead, the selection, and whether sound
    // reaches a device. A view follows these instead of polling, so polling
    // never shows up in what a test records.
    void mediaChanged(double lengthSeconds);
    void positionTick(double seconds);
    void selectionChanged(double startSeconds, double endSeconds);
    void outputAvailabilityChanged(bool hasAudioOutput);
};

}  // namespace splicora::player
