/*
 * Records each call on the player as one line of text in calls, in call order, and answers each
 * get from a field that a test sets beforehand. setPosition also stores its value, so that
 * position() returns it, and setPreviewPlan keeps the plan whole. raiseState swaps the kept state
 * and emits stateChanged with the old and new values.
 */
#include "fake_media_player.h"

namespace splicora::player {

namespace {
// Seventeen significant digits write any double so that it reads back to the same value: 1.5 gives
// "1.5", but 0.1 gives "0.10000000000000001".
QString num(double v) { return QString::number(v, 'g', 17); }
}  // namespace

bool FakeMediaPlayer::open(const QString& path) {
    calls << QStringLiteral("open ") + path;
    return openResult;
}

void FakeMediaPlayer::setPreviewPlan(const PreviewPlan& p) {
    // Only the counts of skips and levels are recorded; a test reads plan for their contents.
    calls << QStringLiteral("plan skips=%1 levels=%2").arg(p.skips.size()).arg(p.levels.size());
    plan = p;
}

double FakeMediaPlayer::length() {
    calls << QStringLiteral("length");
    return lengthValue;
}

void FakeMediaPlayer::setPosition(double seconds) {
    calls << QStringLiteral("position=") + num(seconds);
    positionValue = seconds;
}

double FakeMediaPlayer::position() {
    calls << QStringLiteral("position");
    return positionValue;
}

void FakeMediaPlayer::setSelectionStart(double seconds) {
    calls << QStringLiteral("selectionStart=") + num(seconds);
}

void FakeMediaPlayer::setSelectionEnd(double seconds) {
    calls << QStringLiteral("selectionEnd=") + num(seconds);
}

void FakeMediaPlayer::play() { calls << QStringLiteral("play"); }

void FakeMediaPlayer::stop() { calls << QStringLiteral("stop"); }

void FakeMediaPlayer::pause() { calls << QStringLiteral("pause"); }

void FakeMediaPlayer::setVolume(double volume) { calls << QStringLiteral("volume=") + num(volume); }

void FakeMediaPlayer::raiseState(int newState) {
    // Before any raiseState, old is kStopped.
    const int old = m_state;
    m_state = newState;
    emit stateChanged(old, newState);
}

}  // namespace splicora::player
