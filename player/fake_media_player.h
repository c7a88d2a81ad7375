// A recording stand-in for the media player, for the window's tests: every
// put, get and call is recorded in order, and a test raises state changes.
#pragma once

#include <QStringList>

#include "media_player.h"

namespace splicora::player {

class FakeMediaPlayer : public MediaPlayer {
    Q_OBJECT
public:
    using MediaPlayer::MediaPlayer;

    bool open(const QString& path) override;
    double length() override;
    void setPosition(double seconds) override;
    double position() override;
    void setSelectionStart(double seconds) override;
    void setSelectionEnd(double seconds) override;
    void play() override;
    void stop() override;
    void pause() override;
    void setVolume(double volume) override;
    void setPreviewPlan(const PreviewPlan& plan) override;

    // The last plan put.
    PreviewPlan plan;

    // Raises stateChanged(old, newState) as the real player would.
    void raiseState(int newState);

    // What the player answers.
    double lengthValue = 0.0;
    double positionValue = 0.0;
    bool openResult = true;

    // Every call in order, e.g. "open /a/b.mp3", "length", "position=1.5",
    // "position", "selectionStart=-1", "selectionEnd=2", "play", "stop"; from the player's own
    // controls also "pause" and "volume=0.5"; "plan skips=1 levels=2" for a preview plan.
    // Numbers are written with QString::number(value, 'g', 17).
    QStringList calls;
    void clear() { calls.clear(); }

private:
    int m_state = kStopped;
};

}  // namespace splicora::player
