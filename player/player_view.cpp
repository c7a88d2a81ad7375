/*
 * Builds the player's strip and keeps it in step with the player's signals: the seek bar sits
 * above a row of play/pause, stop, the time label, the no-output note and the volume. The bar's
 * envelope comes from an overview runner this view owns. The runner's estimated frame counts reach
 * the bar as not fixed, while setOverviewFrameCount passes the analysis's count as fixed, so later
 * estimates cannot replace it. Seeks from the bar update the label at once. They reach the player
 * on each move only while it is not playing. With a null player the controls change only the
 * display.
 */
#include "player_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "media_player.h"
#include "overview.h"
#include "overview_runner.h"
#include "player_texts.h"

namespace splicora::player {

PlayerView::PlayerView(MediaPlayer* player, QWidget* parent) : QWidget(parent), m_player(player) {
    m_seek = new SeekBar(this);
    m_seek->setObjectName(QStringLiteral("seekBar"));
    m_overview = new OverviewRunner(this);
    connect(m_overview, &OverviewRunner::frameCountKnown, m_seek,
            [this](qint64 frames) { m_seek->setEnvelopeFrameCount(frames, false); });
    connect(m_overview, &OverviewRunner::peaksReady, m_seek, &SeekBar::addEnvelopePeaks);

    auto makeButton = [this](const char* name, QStyle::StandardPixmap icon, const char* tip) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(QString::fromUtf8(tip));
        b->setAutoRaise(true);
        b->setFixedSize(28, 26);
        return b;
    };
    m_playPause = makeButton("playPauseButton", QStyle::SP_MediaPlay, texts::kPlay);
    m_stop = makeButton("stopButton", QStyle::SP_MediaStop, texts::kStop);

    m_time = new QLabel(this);
    m_time->setObjectName(QStringLiteral("timeLabel"));
    // Plain text, so the time string is never read as markup.
    m_time->setTextFormat(Qt::PlainText);

    m_noOutput = new QLabel(QString::fromUtf8(texts::kNoAudioOutput), this);
    m_noOutput->setObjectName(QStringLiteral("noOutputLabel"));
    m_noOutput->setToolTip(QString::fromUtf8(texts::kNoAudioOutputTip));
    m_noOutput->setVisible(false);

    auto* volumeIcon = new QLabel(this);
    volumeIcon->setPixmap(style()->standardIcon(QStyle::SP_MediaVolume).pixmap(16, 16));
    m_volume = new QSlider(Qt::Horizontal, this);
    m_volume->setObjectName(QStringLiteral("volumeSlider"));
    m_volume->setRange(0, 100);
    // Set before the valueChanged connection below, so building the view leaves the player's own
    // volume untouched.
    m_volume->setValue(100);
    m_volume->setToolTip(QString::fromUtf8(texts::kVolume));
    m_volume->setFixedWidth(72);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(m_playPause);
    row->addWidget(m_stop);
    row->addSpacing(6);
    row->addWidget(m_time);
    row->addStretch(1);
    row->addWidget(m_noOutput);
    row->addSpacing(6);
    row->addWidget(volumeIcon);
    row->addWidget(m_volume);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(4, 4, 4, 4);
    col->setSpacing(2);
    col->addWidget(m_seek);
    col->addLayout(row);

    connect(m_seek, &SeekBar::seekRequested, this, &PlayerView::onSeekRequested);
    connect(m_playPause, &QToolButton::clicked, this, &PlayerView::onPlayPauseClicked);
    connect(m_stop, &QToolButton::clicked, this, [this] {
        if (m_player) m_player->stop();
    });
    connect(m_volume, &QSlider::valueChanged, this, [this](int v) {
        // The slider's 0..100 becomes a factor of 0.0..1.0; 35 gives 0.35.
        if (m_player) m_player->setVolume(v / 100.0);
    });

    if (m_player) {
        connect(m_player, &MediaPlayer::stateChanged, this, &PlayerView::onStateChanged);
        connect(m_player, &MediaPlayer::mediaChanged, this, &PlayerView::onMediaChanged);
        connect(m_player, &MediaPlayer::positionTick, this, &PlayerView::onPositionTick);
        connect(m_player, &MediaPlayer::selectionChanged, m_seek, &SeekBar::setSelection);
        connect(m_player, &MediaPlayer::outputAvailabilityChanged, this,
                &PlayerView::onOutputAvailability);
    }
    // Shows "0:00.0 / 0:00.0" until the first mediaChanged or positionTick.
    updateTimeLabel();
}

void PlayerView::startOverview(const QString& path) {
    // Cleared first, so the old file's peaks and any fixed frame count do not linger under the new
    // run; start() itself drops the calls still queued by the previous run.
    m_seek->clearEnvelope();
    m_overview->start(path);
}

void PlayerView::setOverviewFrameCount(int64_t frames) {
    m_seek->setEnvelopeFrameCount(frames, true);
}

void PlayerView::clearOverview() {
    // Cancelled before clearing, so no late peaks of the stopped run land on the emptied bar.
    m_overview->cancel();
    m_seek->clearEnvelope();
}

QString PlayerView::timeText(double seconds) {
    // NaN, infinities and negative times all show as 0:00.0.
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    const qint64 tenths = qint64(seconds * 10);  // truncated: a time never shows ahead
    // For 75.37 s: 753 tenths, 753 / 600 = 1 minute, 753 / 10 % 60 = 15 seconds, 753 % 10 = 3,
    // giving "1:15.3"; minutes grow past 59 without an hour field.
    return QStringLiteral("%1:%2.%3")
        .arg(tenths / 600)
        .arg(tenths / 10 % 60, 2, 10, QLatin1Char('0'))
        .arg(tenths % 10);
}

void PlayerView::onStateChanged(int, int newState) {
    // Only the playing state counts; every other state shows the play icon.
    m_playing = newState == MediaPlayer::kPlaying;
    updatePlayButton();
}

void PlayerView::onMediaChanged(double lengthSeconds) {
    // Non-finite or non-positive lengths become 0, which the seek bar treats as no media.
    m_length = std::isfinite(lengthSeconds) && lengthSeconds > 0 ? lengthSeconds : 0.0;
    m_seek->setLength(m_length);
    updateTimeLabel();
}

void PlayerView::onPositionTick(double seconds) {
    // During a drag on the bar, ticks would pull the playhead and the label back from the dragged
    // spot, so they are dropped here.
    if (m_seek->isDragging()) return;
    m_position = seconds;
    m_seek->setPosition(seconds);
    updateTimeLabel();
}

void PlayerView::onOutputAvailability(bool available) { m_noOutput->setVisible(!available); }

void PlayerView::onSeekRequested(double seconds, bool final) {
    // The label follows the drag even while the player has not been moved yet.
    m_position = seconds;
    updateTimeLabel();
    // While playing, each move would restart the output: move on release.
    if (m_player && (final || !m_playing)) m_player->setPosition(seconds);
}

void PlayerView::onPlayPauseClicked() {
    if (!m_player) return;
    if (m_playing)
        m_player->pause();
    else
        m_player->play();
}

void PlayerView::updateTimeLabel() {
    m_time->setText(timeText(m_position) + QStringLiteral(" / ") + timeText(m_length));
}

void PlayerView::updatePlayButton() {
    // The icon and tooltip name the action a click would take: pause while playing, play
    // otherwise.
    m_playPause->setIcon(
        style()->standardIcon(m_playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    m_playPause->setToolTip(QString::fromUtf8(m_playing ? texts::kPause : texts::kPlay));
}

}  // namespace splicora::player
