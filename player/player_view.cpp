#include "player_view.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "media_player.h"
#include "player_texts.h"

namespace splicora::player {

namespace {
constexpr int kMargin = 6;      // room for the playhead's marker at both ends
constexpr double kKeyStep = 5;  // seconds per arrow key
}  // namespace

// --- SeekBar ---------------------------------------------------------------

SeekBar::SeekBar(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QString::fromUtf8(texts::kSeekBar));
    setMinimumHeight(18);
}

QSize SeekBar::sizeHint() const { return {300, 22}; }

void SeekBar::setLength(double seconds) {
    m_length = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
    update();
}

void SeekBar::setSelection(double startSeconds, double endSeconds) {
    m_selStart = startSeconds;
    m_selEnd = endSeconds;
    update();
}

void SeekBar::setPosition(double seconds) {
    if (m_dragging) return;
    if (!std::isfinite(seconds)) seconds = 0.0;
    const int before = xAt(m_position);
    m_position = seconds;
    if (xAt(m_position) != before) update();
}

QRect SeekBar::grooveRect() const {
    const int h = 6;
    return {kMargin, (height() - h) / 2, std::max(1, width() - 2 * kMargin), h};
}

double SeekBar::secondsAt(int x) const {
    const QRect g = grooveRect();
    const double f = std::clamp(double(x - g.left()) / g.width(), 0.0, 1.0);
    return f * m_length;
}

int SeekBar::xAt(double seconds) const {
    const QRect g = grooveRect();
    if (m_length <= 0) return g.left();
    const double f = std::clamp(seconds / m_length, 0.0, 1.0);
    return g.left() + int(std::lround(f * g.width()));
}

void SeekBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    const QRect g = grooveRect();
    p.fillRect(g, pal.color(QPalette::Mid));
    if (m_length > 0) {
        // The selection: a start below 0 means no lower limit, an end past
        // the length stops at the end of the media.
        const int x1 = xAt(std::max(0.0, m_selStart));
        const int x2 = xAt(std::min(m_selEnd, m_length));
        if (x2 > x1)
            p.fillRect(QRect(x1, g.top() - 2, x2 - x1, g.height() + 4),
                       pal.color(QPalette::Highlight));
        // The playhead: a line across the bar with a small marker on top.
        const int x = xAt(m_position);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(pal.color(QPalette::WindowText), 2));
        p.drawLine(x, 1, x, height() - 2);
        p.setBrush(pal.color(QPalette::WindowText));
        const QPointF tri[3] = {{x - 4.0, 0.0}, {x + 4.0, 0.0}, {double(x), 5.0}};
        p.drawPolygon(tri, 3);
    }
    if (hasFocus()) {
        p.setPen(QPen(pal.color(QPalette::Highlight), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void SeekBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_length <= 0) return;
    m_dragging = true;
    m_position = secondsAt(int(event->position().x()));
    update();
    emit seekRequested(m_position, false);
}

void SeekBar::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) return;
    const double s = secondsAt(int(event->position().x()));
    if (s == m_position) return;
    m_position = s;
    update();
    emit seekRequested(m_position, false);
}

void SeekBar::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging || event->button() != Qt::LeftButton) return;
    m_dragging = false;
    m_position = secondsAt(int(event->position().x()));
    update();
    emit seekRequested(m_position, true);
}

void SeekBar::keyPressEvent(QKeyEvent* event) {
    if (m_length <= 0) return QWidget::keyPressEvent(event);
    double s;
    switch (event->key()) {
        case Qt::Key_Left:
            s = m_position - kKeyStep;
            break;
        case Qt::Key_Right:
            s = m_position + kKeyStep;
            break;
        case Qt::Key_Home:
            s = 0;
            break;
        case Qt::Key_End:
            s = m_length;
            break;
        default:
            return QWidget::keyPressEvent(event);
    }
    m_position = std::clamp(s, 0.0, m_length);
    update();
    emit seekRequested(m_position, true);
}

// --- PlayerView ------------------------------------------------------------

PlayerView::PlayerView(MediaPlayer* player, QWidget* parent) : QWidget(parent), m_player(player) {
    m_seek = new SeekBar(this);
    m_seek->setObjectName(QStringLiteral("seekBar"));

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
    updateTimeLabel();
}

QString PlayerView::timeText(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    const qint64 tenths = qint64(seconds * 10);  // truncated: a time never shows ahead
    return QStringLiteral("%1:%2.%3")
        .arg(tenths / 600)
        .arg(tenths / 10 % 60, 2, 10, QLatin1Char('0'))
        .arg(tenths % 10);
}

void PlayerView::onStateChanged(int, int newState) {
    m_playing = newState == MediaPlayer::kPlaying;
    updatePlayButton();
}

void PlayerView::onMediaChanged(double lengthSeconds) {
    m_length = std::isfinite(lengthSeconds) && lengthSeconds > 0 ? lengthSeconds : 0.0;
    m_seek->setLength(m_length);
    updateTimeLabel();
}

void PlayerView::onPositionTick(double seconds) {
    if (m_seek->isDragging()) return;
    m_position = seconds;
    m_seek->setPosition(seconds);
    updateTimeLabel();
}

void PlayerView::onOutputAvailability(bool available) { m_noOutput->setVisible(!available); }

void PlayerView::onSeekRequested(double seconds, bool final) {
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
    m_playPause->setIcon(
        style()->standardIcon(m_playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    m_playPause->setToolTip(QString::fromUtf8(m_playing ? texts::kPause : texts::kPlay));
}

}  // namespace splicora::player
