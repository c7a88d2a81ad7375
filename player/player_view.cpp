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
#include "overview.h"
#include "overview_runner.h"
#include "player_texts.h"

namespace splicora::player {

namespace {
constexpr int kMargin = 6;      // room for the playhead's marker at both ends
constexpr int kMarkerRoom = 5;  // the playhead's marker above the envelope
constexpr double kKeyStep = 5;  // seconds per arrow key
// The envelope's scale: -48 dB at the middle line, 0 dB at the full height,
// so that quiet speech still shows.
constexpr double kEnvelopeFloorDb = -48.0;
// A frame whose peak has not arrived yet.
constexpr uint8_t kNoPeak = 0xFF;
// More frames than any file of 2 GiB can hold: peaks past it are dropped.
constexpr int64_t kMaxEnvelopeFrames = int64_t(1) << 26;

// a and b mixed, weight of b from 0 to 1: an opaque colour, so that the
// envelope's edges stay crisp.
QColor mix(const QColor& a, const QColor& b, double weight) {
    auto m = [weight](int x, int y) { return int(std::lround(x + (y - x) * weight)); };
    return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()));
}
}  // namespace

// --- SeekBar ---------------------------------------------------------------

SeekBar::SeekBar(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QString::fromUtf8(texts::kSeekBar));
    setMinimumHeight(18);
}

QSize SeekBar::sizeHint() const { return {300, 36}; }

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

void SeekBar::clearEnvelope() {
    m_envPeaks.clear();
    m_envFrames = 0;
    m_envFramesFixed = false;
    m_envColumnsValid = false;
    update();
}

void SeekBar::setEnvelopeFrameCount(int64_t frames, bool fixed) {
    if (m_envFramesFixed && !fixed) return;
    m_envFrames = std::clamp<int64_t>(frames, 0, kMaxEnvelopeFrames);
    m_envFramesFixed = fixed;
    m_envColumnsValid = false;
    update();
}

void SeekBar::addEnvelopePeaks(int64_t firstFrame, const QByteArray& peaks) {
    if (firstFrame < 0 || firstFrame + peaks.size() > kMaxEnvelopeFrames || peaks.isEmpty()) return;
    const size_t end = size_t(firstFrame + peaks.size());
    if (m_envPeaks.size() < end) m_envPeaks.resize(end, kNoPeak);
    std::copy(peaks.begin(), peaks.end(), m_envPeaks.begin() + firstFrame);
    // Only the columns over the new frames change: a batch costs its own
    // length, not the file's.
    if (m_envColumnsValid && m_envFrames > 0) {
        const int64_t columns = int64_t(m_envColumns.size());
        const int64_t from = std::max<int64_t>(0, firstFrame * columns / m_envFrames - 1);
        const int64_t to =
            std::min(columns, (int64_t(end) * columns + m_envFrames - 1) / m_envFrames + 1);
        for (int64_t c = from; c < to; ++c) updateColumn(int(c));
    }
    update();
}

QRect SeekBar::grooveRect() const {
    const int h = 6;
    return {kMargin, (height() - h) / 2, std::max(1, width() - 2 * kMargin), h};
}

// The envelope's area: the groove's width, the height below the marker.
QRect SeekBar::envelopeRect() const {
    const QRect g = grooveRect();
    return {g.left(), kMarkerRoom + 1, g.width(), std::max(2, height() - kMarkerRoom - 2)};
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

// The loudest known peak of each device pixel column, kNoPeak where none
// has arrived.
void SeekBar::updateColumns(int columns) {
    if (m_envColumnsValid && int(m_envColumns.size()) == columns) return;
    m_envColumns.assign(size_t(columns), kNoPeak);
    for (int c = 0; c < columns; ++c) updateColumn(c);
    m_envColumnsValid = true;
}

void SeekBar::updateColumn(int column) {
    const int64_t columns = int64_t(m_envColumns.size());
    const int64_t known = std::min<int64_t>(m_envFrames, int64_t(m_envPeaks.size()));
    const overview::FrameSpan s = overview::columnFrames(column, columns, m_envFrames);
    int best = -1;
    for (int64_t f = s.first; f < std::min(s.end, known); ++f) {
        const uint8_t v = m_envPeaks[size_t(f)];
        if (v != kNoPeak) best = std::max<int>(best, v);
    }
    m_envColumns[size_t(column)] = best >= 0 ? uint8_t(best) : kNoPeak;
}

// Each device pixel column as a bar symmetric about the middle line, its
// half-height the column's peak on the -48..0 dB scale; silence keeps just
// the middle line. Drawn in device pixels, so it stays crisp at any scale;
// inside the selection in the highlighted text's colour.
void SeekBar::paintEnvelope(QPainter& p, qreal dpr) {
    const QRect area = envelopeRect();
    const int columns = int(std::lround(area.width() * dpr));
    const int top = int(std::lround(area.top() * dpr));
    const int half = int(std::lround(area.height() * dpr)) / 2;
    const int mid = top + half;
    if (columns <= 0 || m_envFrames <= 0) return;
    updateColumns(columns);
    const QPalette& pal = palette();
    const QColor outside = mix(pal.color(QPalette::Window), pal.color(QPalette::WindowText), 0.6);
    const QColor inside = pal.color(QPalette::HighlightedText);
    const int left = int(std::lround(area.left() * dpr));
    const int selFrom = int(std::lround(xAt(std::max(0.0, m_selStart)) * dpr));
    const int selTo = int(std::lround(xAt(std::min(m_selEnd, m_length)) * dpr));
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.scale(1 / dpr, 1 / dpr);
    for (int c = 0; c < columns; ++c) {
        const uint8_t v = m_envColumns[size_t(c)];
        if (v == kNoPeak) continue;
        const double db = overview::peakDb(v);
        const double f = std::clamp((db - kEnvelopeFloorDb) / -kEnvelopeFloorDb, 0.0, 1.0);
        const int h = int(std::lround(f * (half - 1)));
        const int x = left + c;
        p.fillRect(x, mid - h, 1, 2 * h + 1, x >= selFrom && x < selTo ? inside : outside);
    }
    p.restore();
}

void SeekBar::setEditMarks(std::vector<EditMark> marks) {
    m_editMarks = std::move(marks);
    update();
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
        const QRect area = envelopeRect();
        if (x2 > x1)
            p.fillRect(QRect(x1, area.top(), x2 - x1, area.height()),
                       pal.color(QPalette::Highlight));
        paintEnvelope(p, p.device()->devicePixelRatioF());
        paintEditMarks(p, m_editMarks, area, [this](double s) { return xAt(s); }, pal);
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

void PlayerView::startOverview(const QString& path) {
    m_seek->clearEnvelope();
    m_overview->start(path);
}

void PlayerView::setOverviewFrameCount(int64_t frames) {
    m_seek->setEnvelopeFrameCount(frames, true);
}

void PlayerView::clearOverview() {
    m_overview->cancel();
    m_seek->clearEnvelope();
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
