#include "mpg123_player.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QEventLoop>
#include <QFile>
#include <QMediaDevices>
#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

#include "mpeg_decoder.h"

namespace splicora::player {

namespace {
// Samples decoded per step: one MPEG-1 Layer II/III frame.
constexpr qint64 kChunkSamples = 1152;
// The longest the pump may decode at one go, after the steps that it always
// takes (8 frames, about 0.2 s of audio and well under a millisecond of work).
constexpr qint64 kFillBudgetNs = 3'000'000;
constexpr int kMinFillSteps = 8;
// Interval of positionTick while playing.
constexpr qint64 kTickMs = 40;
// An output whose clock stands still this long while it has audio to play is
// taken as gone (a sound server that hangs): the silent clock goes on.
constexpr qint64 kStuckMs = 5000;
}  // namespace

Mpg123Player::Mpg123Player(QObject* parent)
    : MediaPlayer(parent), m_decoder(std::make_unique<MpegDecoder>()) {
    m_pump.setInterval(kPumpMs);
    m_pump.setTimerType(Qt::PreciseTimer);
    connect(&m_pump, &QTimer::timeout, this, &Mpg123Player::pump);
    m_hasOutput = !QMediaDevices::defaultAudioOutput().isNull();
    // Views made together with the player learn at once whether sound can
    // reach a device.
    QTimer::singleShot(0, this, [this] { emit outputAvailabilityChanged(m_hasOutput); });
}

Mpg123Player::~Mpg123Player() { stopOutput(); }

int Mpg123Player::sampleRate() const { return m_decoder->sampleRate(); }
int Mpg123Player::channelCount() const { return m_decoder->channels(); }
qint64 Mpg123Player::totalSamples() const { return m_decoder->totalSamples(); }

bool Mpg123Player::open(const QString& path) {
    if (m_state != kStopped) {
        const int old = m_state;
        stopOutput();
        m_state = kStopped;
        emit stateChanged(old, kStopped);
    }
    if (m_opening) return false;  // one open at a time; see openAway()
    const bool ok = openAway(QFile::encodeName(path).toStdString());
    m_format = QAudioFormat();
    if (totalSamples() > 0) {
        m_format.setSampleRate(sampleRate());
        m_format.setChannelCount(channelCount());
        m_format.setSampleFormat(QAudioFormat::Int16);
    }
    m_previewPlan = PreviewPlan();
    m_plan = SamplePlan();
    m_selStart = -1.0;
    m_selEnd = length();
    m_posSample = 0;
    m_posExact = 0.0;
    m_posExactValid = true;
    m_deliveredBegin = m_deliveredEnd = 0;
    emit mediaChanged(length());
    emit selectionChanged(m_selStart, m_selEnd);
    emit positionTick(0.0);
    emit outputAvailabilityChanged(m_hasOutput);
    return ok;
}

bool Mpg123Player::openAway(const std::string& path) {
    // Until the new file is ready the player holds no media: a call that
    // arrives meanwhile finds nothing to play.
    m_decoder = std::make_unique<MpegDecoder>();
    auto decoder = std::make_unique<MpegDecoder>();
    QEventLoop wait;
    bool ok = false;
    std::thread worker;
    try {
        worker = std::thread([&] {
            ok = decoder->open(path);
            QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        // No thread to be had: the scan runs here, and the window waits.
        ok = decoder->open(path);
    }
    if (worker.joinable()) {
        // Painting, timers and queued calls go on; the user's input waits.
        m_opening = true;
        wait.exec(QEventLoop::ExcludeUserInputEvents);
        worker.join();
        m_opening = false;
    }
    m_decoder = std::move(decoder);
    return ok;
}

double Mpg123Player::length() {
    const qint64 total = totalSamples();
    return total > 0 ? double(total) / sampleRate() : 0.0;
}

qint64 Mpg123Player::toSample(double seconds) const {
    const qint64 total = totalSamples();
    if (total <= 0 || !(seconds > 0.0)) return 0;  // also NaN
    const double s = seconds * sampleRate();
    if (s >= double(total)) return total;
    return std::clamp<qint64>(std::llround(s), 0, total);
}

qint64 Mpg123Player::selectionStartSample() const { return toSample(m_selStart); }
qint64 Mpg123Player::selectionEndSample() const { return toSample(m_selEnd); }

qint64 Mpg123Player::processedUSecs() const {
    if (m_state != kPlaying) return 0;
    if (m_silent) return m_clock.nsecsElapsed() / 1000;
    return m_sink ? m_sink->processedUSecs() : 0;
}

qint64 Mpg123Player::currentSample() const {
    if (m_state != kPlaying) return m_posSample;
    // What the output has processed, never more than the media samples that
    // were written to it (the silence after them does not count).
    const qint64 heard = processedUSecs() * sampleRate() / 1000000;
    const qint64 limit = m_silent ? std::max(m_playStart, m_playEnd) : m_decodePos;
    // The output runs on over the plan's skips.
    return std::clamp<qint64>(m_plan.mediaAfter(m_playStart, heard), m_playStart,
                      std::max(m_playStart, limit));
}

void Mpg123Player::setPosition(double seconds) {
    const qint64 sample = toSample(seconds);
    if (m_state == kPlaying) {
        startOutput(sample);
    } else {
        m_posSample = sample;
    }
    m_posExact = seconds;
    m_posExactValid = true;
    emitTick(true);
}

double Mpg123Player::position() {
    if (totalSamples() <= 0) return 0.0;
    if (m_state != kPlaying && m_posExactValid) return m_posExact;
    return double(currentSample()) / sampleRate();
}

void Mpg123Player::setSelectionStart(double seconds) {
    m_selStart = seconds;
    emit selectionChanged(m_selStart, m_selEnd);
}

void Mpg123Player::setSelectionEnd(double seconds) {
    m_selEnd = seconds;
    if (m_state == kPlaying) {
        m_playEnd = selectionEndSample();
        // Samples already sent past the new end are taken back by starting
        // the output again from what is being heard; a position at or past
        // the end is left to the pump, which stops.
        const qint64 now = currentSample();
        if (m_decodePos > m_playEnd && now < m_playEnd) startOutput(now);
    }
    emit selectionChanged(m_selStart, m_selEnd);
}

void Mpg123Player::play() {
    if (totalSamples() <= 0) return;
    const qint64 lo = selectionStartSample();
    const qint64 hi = selectionEndSample();
    const qint64 now = currentSample();
    const bool inside = now >= lo && now < hi;
    const qint64 from = inside ? now : lo;
    if (m_state == kPlaying) {
        m_playEnd = hi;
        if (!inside || m_decodePos > hi) startOutput(from);
        return;
    }
    const int old = m_state;
    m_state = kPlaying;
    m_playEnd = hi;
    startOutput(from);
    emit stateChanged(old, kPlaying);
}

void Mpg123Player::stop() {
    if (m_state == kStopped) return;
    const int old = m_state;
    stopOutput();
    m_state = kStopped;
    rewindToSelectionStart();
    emit stateChanged(old, kStopped);
    emitTick(true);
}

void Mpg123Player::pause() {
    if (m_state != kPlaying) return;
    m_posSample = currentSample();
    m_posExactValid = false;
    stopOutput();
    m_state = kPaused;
    emit stateChanged(kPlaying, kPaused);
    emitTick(true);
}

void Mpg123Player::setVolume(double volume) {
    m_volume = std::isnan(volume) ? 1.0 : std::clamp(volume, 0.0, 1.0);
    if (m_sink) m_sink->setVolume(m_volume);
}

void Mpg123Player::setPreviewPlan(const PreviewPlan& plan) {
    m_previewPlan = plan;
    m_plan = SamplePlan(plan, sampleRate());
    // What was sent ahead under the old plan is taken back.
    if (m_state == kPlaying) startOutput(currentSample());
}

void Mpg123Player::applyLevels(qint16* samples, qint64 count, qint64 firstSample) const {
    const int channels = channelCount();
    for (qint64 i = 0; i < count; ++i) {
        const double f = m_plan.factorAt(firstSample + i);
        if (f == 1.0) continue;
        for (int c = 0; c < channels; ++c) {
            qint16& v = samples[i * channels + c];
            v = qint16(std::clamp(std::lround(v * f), -32768L, 32767L));
        }
    }
}

void Mpg123Player::setOutputAvailable(bool available) {
    if (m_hasOutput == available) return;
    m_hasOutput = available;
    emit outputAvailabilityChanged(available);
}

void Mpg123Player::dropSink() {
    if (m_sink) {
        m_sink->stop();
        // Deleting a sink may let pending events run; never inside a call.
        m_sink->deleteLater();
        m_sink = nullptr;
    }
    m_io = nullptr;
    m_carry.clear();
}

void Mpg123Player::stopOutput() {
    m_pump.stop();
    dropSink();
    m_silent = false;
}

void Mpg123Player::startOutput(qint64 sample) {
    stopOutput();
    sample = m_plan.skipForward(sample);
    m_playStart = sample;
    m_decodePos = sample;
    m_padBytes = 0;
    m_deliveredBegin = m_deliveredEnd = sample;
    m_decoder->seek(sample);
    m_posExactValid = false;

    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!device.isNull()) {
        m_sink = new QAudioSink(device, m_format);
        // The read-ahead: small enough to start at once, large enough that a
        // busy moment of the window does not starve the sound.
        m_sink->setBufferSize(m_format.bytesForDuration(kBufferMs * 1000));
        m_sink->setVolume(m_volume);
        m_io = m_sink->start();  // nullptr when no device could be opened
    }
    m_lastProcessed = -1;
    m_stuckClock.start();
    if (!m_io) {
        goSilent(sample);
    } else {
        setOutputAvailable(true);
        fill();
    }
    m_tickClock.start();
    m_pump.start();
}

void Mpg123Player::goSilent(qint64 fromSample) {
    dropSink();
    m_playStart = fromSample;
    m_silent = true;
    m_clock.start();
    setOutputAvailable(false);
}

void Mpg123Player::fill() {
    if (!m_io || !m_sink) return;
    const int channels = channelCount();
    const qint64 frameBytes = qint64(channels) * qint64(sizeof(qint16));
    // Enough silence after the last sample that the output plays all of it
    // out (a sound server starts only once its pre-buffer is full) and its
    // clock runs on to the end.
    const qint64 padTarget = m_format.bytesForDuration(2 * kBufferMs * 1000);
    QElapsedTimer budget;
    budget.start();
    // A few steps always (a busy machine must not starve the read-ahead),
    // then only while the time budget lasts.
    for (int step = 0; step < kMinFillSteps || budget.nsecsElapsed() < kFillBudgetNs; ++step) {
        qint64 free = m_sink->bytesFree();
        if (!m_carry.isEmpty()) {
            const qint64 n = std::min<qint64>(free, m_carry.size());
            if (n <= 0) return;
            const qint64 w = m_io->write(m_carry.constData(), n);
            if (w <= 0) return;
            m_carry.remove(0, w);
            continue;
        }
        if (m_decodePos < m_playEnd) {
            // A skip of the plan: decoding goes on from its end, the output
            // runs on without a pause.
            if (const qint64 next = m_plan.skipForward(m_decodePos); next != m_decodePos) {
                m_decoder->seek(next);
                m_decodePos = next;
                continue;
            }
            const qint64 stop = m_plan.nextSkipStart(m_decodePos, m_playEnd);
            const qint64 n = std::min({free / frameBytes, stop - m_decodePos, kChunkSamples});
            if (n <= 0) return;
            m_buf.resize(n * channels);
            const qint64 got = m_decoder->read(m_buf.data(), n);
            if (got <= 0) {
                // The decoder ran out before the scan's count: that is the end.
                m_playEnd = m_decodePos;
                continue;
            }
            if (m_plan.hasLevels()) applyLevels(m_buf.data(), got, m_decodePos);
            if (m_tap) m_tap(m_decodePos, m_buf.constData(), got);
            const char* bytes = reinterpret_cast<const char*>(m_buf.constData());
            const qint64 len = got * frameBytes;
            const qint64 w = std::max<qint64>(0, m_io->write(bytes, len));
            if (w < len) m_carry = QByteArray(bytes + w, len - w);
            m_decodePos += got;
            m_deliveredEnd = m_decodePos;
        } else {
            const qint64 n = std::min(free, padTarget - m_padBytes) / frameBytes * frameBytes;
            if (n <= 0) return;
            const QByteArray zeros(n, '\0');
            const qint64 w = m_io->write(zeros.constData(), n);
            if (w <= 0) return;
            m_padBytes += w;
        }
    }
}

void Mpg123Player::pump() {
    if (m_state != kPlaying) {
        m_pump.stop();
        return;
    }
    if (!m_silent && m_sink && m_sink->state() == QAudio::StoppedState &&
        m_sink->error() != QAudio::NoError) {
        // The device went away while playing: carry on silently from what
        // was heard.
        goSilent(currentSample());
    }
    if (!m_silent && m_sink) {
        const qint64 processed = m_sink->processedUSecs();
        if (processed != m_lastProcessed) {
            m_lastProcessed = processed;
            m_stuckClock.start();
        } else if (m_stuckClock.elapsed() > kStuckMs) {
            goSilent(currentSample());
        }
    }
    const qint64 now = currentSample();
    const bool allWritten = m_silent || (m_decodePos >= m_playEnd && m_carry.isEmpty());
    if (allWritten && now >= m_playEnd) {
        finish();
        return;
    }
    fill();
    emitTick(false);
}

void Mpg123Player::rewindToSelectionStart() {
    m_posSample = selectionStartSample();
    m_posExact = std::clamp(m_selStart, 0.0, length());
    m_posExactValid = true;
}

void Mpg123Player::finish() {
    stopOutput();
    m_state = kStopped;
    rewindToSelectionStart();
    emit stateChanged(kPlaying, kStopped);
    emitTick(true);
}

void Mpg123Player::emitTick(bool force) {
    if (!force && m_tickClock.isValid() && m_tickClock.elapsed() < kTickMs) return;
    m_tickClock.start();
    emit positionTick(position());
}

}  // namespace splicora::player
