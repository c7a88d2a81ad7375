// The real player against a real output: the PulseAudio null sink that the
// test command starts. Run a second time with no sound server at all
// (SPLICORA_EXPECT_SILENT=1, PULSE_SERVER pointing nowhere), the same tests
// prove that the silent clock behaves like the output. Waits are generous and
// no test asserts exact wall-clock timing.
#include <QDir>
#include <QLabel>
#include <QtTest>
#include <cmath>
#include <vector>

#include "mpeg_decoder.h"
#include "mpg123_player.h"
#include "player_view.h"
#include "test_support.h"

using namespace splicora::player;
using namespace splicora::player::test;

namespace {

// QTRY_VERIFY_WITH_TIMEOUT returns as soon as its condition holds, so this long limit only costs
// time when a test fails.
constexpr int kWaitMs = 20000;  // the null sink can hold a new stream for seconds

// True only when the variable reads as the integer 1; unset or non-numeric values read as 0, which
// means a normal run.
bool expectSilent() { return qEnvironmentVariableIntValue("SPLICORA_EXPECT_SILENT") == 1; }

// A sound server this process can reach, as libpulse would look for it.
bool soundServerReachable() {
    // A set PULSE_SERVER is not probed: the silent run sets it too but points it nowhere, so the
    // expectation decides.
    if (qEnvironmentVariableIsSet("PULSE_SERVER")) return !expectSilent();
    // Without PULSE_SERVER, look for the native socket under the runtime folder; an empty runtime
    // folder means no server.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFile::exists(runtime + QStringLiteral("/pulse/native"));
}

// Counts the spy's emissions whose second argument, the new state, equals state; the other tests
// read that same argument as the new state.
int countNewState(const QSignalSpy& spy, int state) {
    int n = 0;
    for (const auto& args : spy) n += args.at(1).toInt() == state;
    return n;
}

// One call of the output tap: first is the index of its first sample in the file, and data holds
// two interleaved values per sample.
struct Block {
    qint64 first;
    std::vector<qint16> data;
};

}  // namespace

class PlayerPlaybackTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void outputMatchesEnvironment();
    void positionAdvances();
    void stopsAtSelectionEndOnce();
    void endOfMediaRaisesStopped_data();
    void endOfMediaRaisesStopped();
    void playsToTheEndOfEveryKindOfStream_data();
    void playsToTheEndOfEveryKindOfStream();
    void playAfterStopStartsAtSelectionStart();
    void playBeginsAtSelectionStartOutsideIt();
    void pauseHoldsThePosition();
    void emptySelectionStartsAndStops();
    void openWhilePlayingRaisesStopped();
    void seekingIsFrameExactOnTheOutput();
    void positionIsWhatWasProcessed();
    void previewRunsOverADeletedRangeWithoutAGap();

  private:
    QString m_path;
    // The player's length divided by the analysed frame count, so frame k starts at k * m_spf
    // seconds; for 1152-sample frames at 44.1 kHz that is 1152 / 44100 ≈ 0.0261 s.
    double m_spf = 0;  // seconds per frame, as the window works it out
    int m_frames = 0;
    std::unique_ptr<Mpg123Player> m_player;
};

void PlayerPlaybackTest::initTestCase() {
    m_path = fixture("mpeg1_l3_128.mp3");
    // The tests below reach frame 301, so the fixture must hold more than 300 frames.
    m_frames = frameCount(m_path);
    QVERIFY(m_frames > 300);
    Mpg123Player p;
    QVERIFY(p.open(m_path));
    // Worked out once from a separate player; each test then places selections on frame boundaries
    // with it.
    m_spf = p.length() / m_frames;
}

void PlayerPlaybackTest::init() {
    // A fresh, opened player for each test, so no selection, preview plan or state carries over
    // from the test before.
    m_player = std::make_unique<Mpg123Player>();
    QVERIFY(m_player->open(m_path));
}

void PlayerPlaybackTest::outputMatchesEnvironment() {
    // Three outcomes: the silent run must find no output, a reachable server must give one, and
    // anything else skips the test.
    if (expectSilent()) {
        QVERIFY(!m_player->hasAudioOutput());
    } else if (soundServerReachable()) {
        QVERIFY2(m_player->hasAudioOutput(), "a sound server runs but the player found no output");
    } else {
        QSKIP("no sound server here: start one with scripts/pulse-null-sink.sh");
    }
    // The player's display says whether sound reaches a device.
    PlayerView view(m_player.get());
    // Opened again with the view attached, so the view's display is shown as it stands after a
    // load.
    QVERIFY(m_player->open(m_path));
    auto* note = view.findChild<QLabel*>(QStringLiteral("noOutputLabel"));
    QVERIFY(note);
    // The note shows exactly when no output was found.
    QCOMPARE(note->isVisibleTo(&view), !m_player->hasAudioOutput());
}

void PlayerPlaybackTest::positionAdvances() {
    QSignalSpy states(m_player.get(), &MediaPlayer::stateChanged);
    // Thirty frames in; the position is set as well so play starts there.
    const double start = 30 * m_spf;
    m_player->setSelectionStart(start);
    m_player->setPosition(start);
    m_player->setSelectionEnd(m_player->length());
    m_player->play();
    QCOMPARE(countNewState(states, MediaPlayer::kPlaying), 1);
    QCOMPARE(m_player->state(), MediaPlayer::kPlaying);
    QTRY_VERIFY_WITH_TIMEOUT(m_player->position() > start + 0.3, kWaitMs);
    m_player->stop();
    QCOMPARE(countNewState(states, MediaPlayer::kStopped), 1);
    QCOMPARE(m_player->state(), MediaPlayer::kStopped);
    // Stop goes back to the selection start, not to where playback had reached.
    QCOMPARE(m_player->position(), start);  // back at the selection start
}

void PlayerPlaybackTest::stopsAtSelectionEndOnce() {
    QSignalSpy states(m_player.get(), &MediaPlayer::stateChanged);
    // Frames 100 to 120, as the window puts them.
    const double from = 100 * m_spf, to = 120 * m_spf;
    m_player->setSelectionStart(from);
    m_player->setSelectionEnd(to);
    m_player->play();
    // Waits for the player to stop on its own at frame 120.
    QTRY_VERIFY_WITH_TIMEOUT(countNewState(states, MediaPlayer::kStopped) == 1, kWaitMs);
    QTest::qWait(300);  // nothing more arrives
    // Exactly two signals: playing, then stopped.
    QCOMPARE(states.count(), 2);
    QCOMPARE(states.at(0).at(1).toInt(), MediaPlayer::kPlaying);
    QCOMPARE(states.at(1).at(1).toInt(), MediaPlayer::kStopped);
    QCOMPARE(m_player->state(), MediaPlayer::kStopped);
    QCOMPARE(m_player->position(), from);
    if (m_player->hasAudioOutput()) {
        // Exactly the chosen frames went to the output.
        QCOMPARE(m_player->deliveredBegin(), 100 * 1152);
        QCOMPARE(m_player->deliveredEnd(), 120 * 1152);
    }
}

void PlayerPlaybackTest::endOfMediaRaisesStopped_data() {
    QTest::addColumn<double>("endPastLength");  // seconds the selection end lies past the length
    QTest::newRow("selection end = length") << 0.0;
    QTest::newRow("selection end past the length") << 3.0;
}

void PlayerPlaybackTest::endOfMediaRaisesStopped() {
    QFETCH(double, endPastLength);
    QSignalSpy states(m_player.get(), &MediaPlayer::stateChanged);
    // Twelve frames before the end keeps the run to about 0.31 s at 44.1 kHz.
    const double start = (m_frames - 12) * m_spf;
    m_player->setSelectionStart(start);
    m_player->setPosition(start);
    // With 3 s added, the end of the media has to stop playback, because the selection end is
    // never reached.
    m_player->setSelectionEnd(m_player->length() + endPastLength);
    m_player->play();
    QTRY_VERIFY_WITH_TIMEOUT(countNewState(states, MediaPlayer::kStopped) == 1, kWaitMs);
    QTest::qWait(200);
    QCOMPARE(states.count(), 2);
    // The output reached the file's last sample.
    if (m_player->hasAudioOutput()) QCOMPARE(m_player->deliveredEnd(), m_player->totalSamples());
}

void PlayerPlaybackTest::playsToTheEndOfEveryKindOfStream_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("MPEG-1 L3 mono") << fixture("mpeg1_l3_64_mono.mp3");
    QTest::newRow("MPEG-2 L3 22.05 kHz") << fixture("mpeg2_l3_22k.mp3");
    QTest::newRow("MPEG-2.5 L3 11.025 kHz") << fixture("mpeg25_l3_11k.mp3");
    QTest::newRow("MPEG-2 L2 24 kHz") << fixture("mpeg2_l2_24k.mp2");
    QTest::newRow("RIFF") << fixture("riff_l3.mp3");
}

void PlayerPlaybackTest::playsToTheEndOfEveryKindOfStream() {
    QFETCH(QString, path);
    Mpg123Player player;
    QVERIFY(player.open(path));
    QSignalSpy states(&player, &MediaPlayer::stateChanged);
    // Worked out for each file, because block and rate differ: 576 / 22050 s for the MPEG-2
    // fixture.
    const double spf = player.length() / frameCount(path);
    const double start = player.length() - 15 * spf;
    player.setSelectionStart(start);
    player.setPosition(start);
    player.setSelectionEnd(player.length());
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(countNewState(states, MediaPlayer::kStopped) == 1, kWaitMs);
    QCOMPARE(states.count(), 2);
    if (player.hasAudioOutput()) {
        QCOMPARE(player.deliveredBegin(),
                 player.totalSamples() - 15 * (player.totalSamples() / frameCount(path)));
        QCOMPARE(player.deliveredEnd(), player.totalSamples());
    }
}

void PlayerPlaybackTest::playAfterStopStartsAtSelectionStart() {
    QSignalSpy states(m_player.get(), &MediaPlayer::stateChanged);
    const double from = 50 * m_spf, to = 300 * m_spf;
    m_player->setSelectionStart(from);
    m_player->setSelectionEnd(to);
    m_player->play();
    // Lets 0.2 s play so that the stop happens partway through the selection.
    QTRY_VERIFY_WITH_TIMEOUT(m_player->position() > from + 0.2, kWaitMs);
    m_player->stop();
    QCOMPARE(m_player->position(), from);
    m_player->play();
    QCOMPARE(countNewState(states, MediaPlayer::kPlaying), 2);
    const double p = m_player->position();
    // Play may already have moved the position a little, so this allows up to 0.1 s past the start
    // but nothing before it.
    QVERIFY2(p > from - 1e-9 && p < from + 0.1, qPrintable(QString::number(p)));
    // 50 × 1152 = 57600, the first sample of frame 50.
    if (m_player->hasAudioOutput()) QCOMPARE(m_player->deliveredBegin(), 50 * 1152);
    m_player->stop();
}

void PlayerPlaybackTest::playBeginsAtSelectionStartOutsideIt() {
    // A position outside the selection (the window puts none before
    // previewing the seconds up to the end frame): play begins at the start.
    m_player->setPosition(10 * m_spf);
    m_player->setSelectionStart(200 * m_spf);
    m_player->setSelectionEnd(250 * m_spf);
    m_player->play();
    const double p = m_player->position();
    QVERIFY2(p > 200 * m_spf - 1e-9 && p < 200 * m_spf + 0.1, qPrintable(QString::number(p)));
    // 200 × 1152 = 230400.
    if (m_player->hasAudioOutput()) QCOMPARE(m_player->deliveredBegin(), 200 * 1152);
    m_player->stop();
}

void PlayerPlaybackTest::pauseHoldsThePosition() {
    QSignalSpy states(m_player.get(), &MediaPlayer::stateChanged);
    m_player->setSelectionStart(-1);
    m_player->setSelectionEnd(m_player->length());
    m_player->setPosition(0);
    m_player->play();
    QTRY_VERIFY_WITH_TIMEOUT(m_player->position() > 0.3, kWaitMs);
    m_player->pause();
    // Pause raises its own state, paused.
    QCOMPARE(states.last().at(1).toInt(), MediaPlayer::kPaused);
    const double held = m_player->position();
    QTest::qWait(150);
    // After 150 ms the position has not moved.
    QCOMPARE(m_player->position(), held);
    m_player->play();
    QCOMPARE(states.last().at(1).toInt(), MediaPlayer::kPlaying);
    const double p = m_player->position();
    // Resuming continues from the held position, not from the selection start.
    QVERIFY2(p >= held - 1e-9 && p < held + 0.1,
             qPrintable(QStringLiteral("%1 %2").arg(p).arg(held)));
    m_player->stop();
    QCOMPARE(countNewState(states, MediaPlayer::kStopped), 1);
}

void PlayerPlaybackTest::emptySelectionStartsAndStops() {
    // A start frame after the end frame: the values are put as they are.
    QSignalSpy states(m_player.get(), &MediaPlayer::stateChanged);
    m_player->setSelectionStart(200 * m_spf);
    m_player->setSelectionEnd(100 * m_spf);
    m_player->play();
    // Even an empty selection raises playing and then stopped.
    QTRY_VERIFY_WITH_TIMEOUT(countNewState(states, MediaPlayer::kStopped) == 1, kWaitMs);
    QCOMPARE(states.count(), 2);
    // After the stop the position is the start value exactly as it was set.
    QCOMPARE(m_player->position(), 200 * m_spf);
}

void PlayerPlaybackTest::openWhilePlayingRaisesStopped() {
    QSignalSpy states(m_player.get(), &MediaPlayer::stateChanged);
    // Play without a selection, then open a second file while it plays.
    m_player->play();
    QVERIFY(m_player->open(fixture("mpeg2_l3_22k.mp3")));
    // The open itself raised stopped, after playing, and the position is back at zero.
    QCOMPARE(states.count(), 2);
    QCOMPARE(states.last().at(1).toInt(), MediaPlayer::kStopped);
    QCOMPARE(m_player->position(), 0.0);
    QTest::qWait(100);
    // No late signal arrives from the first file.
    QCOMPARE(states.count(), 2);
}

void PlayerPlaybackTest::seekingIsFrameExactOnTheOutput() {
    if (!m_player->hasAudioOutput()) QSKIP("nothing reaches an output without a sound server");
    std::vector<Block> blocks;
    m_player->setOutputTap([&](qint64 first, const qint16* data, qint64 samples) {
        // Copies each block together with the index of its first sample.
        blocks.push_back({first, std::vector<qint16>(data, data + samples * 2)});
    });
    MpegDecoder straight;
    QVERIFY(straight.open(m_path.toStdString()));
    std::vector<qint16> all(size_t(straight.totalSamples() * 2));
    straight.read(all.data(), straight.totalSamples());

    // Looks for a block starting at sample frame × 1152 and compares its values with the straight
    // decode at offset frame × 1152 × 2, because the values are stereo interleaved; the limit of 4
    // allows for the synthesis filter restarting.
    auto checkFrom = [&](qint64 frame) {
        // The first block after the jump starts on the frame and holds what a
        // straight decode holds there.
        auto it = std::find_if(blocks.begin(), blocks.end(),
                               [&](const Block& b) { return b.first == frame * 1152; });
        QVERIFY2(it != blocks.end(), qPrintable(QStringLiteral("no block at frame %1").arg(frame)));
        int worst = 0;
        for (size_t i = 0; i < it->data.size(); ++i)
            worst = std::max(worst,
                             std::abs(int(it->data[i]) - int(all[size_t(frame * 1152 * 2) + i])));
        QVERIFY2(worst <= 4,
                 qPrintable(QStringLiteral("frame %1 off by %2").arg(frame).arg(worst)));
    };

    m_player->setSelectionStart(150 * m_spf);
    m_player->setSelectionEnd(m_player->length());
    m_player->play();
    // Checked straight after play returns, so the first block must already have passed the tap by
    // then.
    checkFrom(150);
    // Cleared so that the next check sees only blocks delivered after the jump.
    blocks.clear();
    m_player->setPosition(77 * m_spf);  // a jump while playing
    checkFrom(77);
    blocks.clear();
    m_player->setPosition(301 * m_spf);
    checkFrom(301);
    m_player->stop();
}

void PlayerPlaybackTest::positionIsWhatWasProcessed() {
    if (!m_player->hasAudioOutput()) QSKIP("nothing reaches an output without a sound server");
    m_player->setSelectionStart(40 * m_spf);
    m_player->setSelectionEnd(m_player->length());
    m_player->play();
    // Decoding runs ahead of what is heard; the position follows the output.
    const qint64 ahead = m_player->deliveredEnd() - 40 * 1152;
    QVERIFY2(ahead >= m_player->sampleRate() / 20, qPrintable(QString::number(ahead)));
    // The position in samples lies behind what was decoded, because it counts only what the output
    // has processed.
    QVERIFY(m_player->position() * m_player->sampleRate() < double(m_player->deliveredEnd()));
    // Waits until the output has processed more than 0.2 s, then checks that the position still
    // has not passed the decoded end.
    QTRY_VERIFY_WITH_TIMEOUT(m_player->processedUSecs() > 200000, kWaitMs);
    QVERIFY(m_player->position() * m_player->sampleRate() <= double(m_player->deliveredEnd()));
    m_player->stop();
}

// A preview plan that deletes frames 101..200 (as the window puts frame k:
// from (k - 1) S to k S): the output holds frames 51..100 and 201..230 of a
// straight decode one after the other, nothing of the deleted ones and no
// silence between; the position never shows a deleted time.
void PlayerPlaybackTest::previewRunsOverADeletedRangeWithoutAGap() {
    if (!m_player->hasAudioOutput()) QSKIP("nothing reaches an output without a sound server");
    std::vector<qint16> out;
    std::vector<qint64> firsts;
    m_player->setOutputTap([&](qint64 first, const qint16* data, qint64 samples) {
        firsts.push_back(first);
        out.insert(out.end(), data, data + samples * 2);
    });
    std::vector<double> ticks;
    connect(m_player.get(), &MediaPlayer::positionTick, this,
            [&](double seconds) { ticks.push_back(seconds); });
    QSignalSpy states(m_player.get(), &MediaPlayer::stateChanged);
    PreviewPlan plan;
    // Seconds from frame 100 to frame 200, which are samples 115200 to 230400.
    plan.skips = {{100 * m_spf, 200 * m_spf}};
    m_player->setPreviewPlan(plan);
    m_player->setSelectionStart(50 * m_spf);
    m_player->setSelectionEnd(230 * m_spf);
    m_player->play();
    QTRY_VERIFY_WITH_TIMEOUT(countNewState(states, MediaPlayer::kStopped) == 1, kWaitMs);

    MpegDecoder straight;
    QVERIFY(straight.open(m_path.toStdString()));
    std::vector<qint16> all(size_t(straight.totalSamples() * 2));
    straight.read(all.data(), straight.totalSamples());
    // Frames 50 to 99, then 200 to 229: 80 frames, or 80 × 1152 × 2 = 184320 values.
    std::vector<qint16> want(all.begin() + 50 * 1152 * 2, all.begin() + 100 * 1152 * 2);
    want.insert(want.end(), all.begin() + 200 * 1152 * 2, all.begin() + 230 * 1152 * 2);
    // Equal sizes: no deleted sample and no padding reached the output.
    QCOMPARE(out.size(), want.size());
    int worst = 0;
    for (size_t i = 0; i < out.size(); ++i)
        worst = std::max(worst, std::abs(int(out[i]) - int(want[i])));
    QVERIFY2(worst <= 4, qPrintable(QString::number(worst)));
    // No delivered block starts inside the deleted samples.
    for (const qint64 first : firsts) QVERIFY(first < 100 * 1152 || first >= 200 * 1152);
    // The longest quiet stretch of the tone's output, the seam included.
    qint64 quiet = 0, longest = 0;
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
        // A stereo sample counts as quiet when both channels stay below 64 in magnitude; any
        // louder sample resets the run.
        quiet = std::abs(int(out[i])) < 64 && std::abs(int(out[i + 1])) < 64 ? quiet + 1 : 0;
        longest = std::max(longest, quiet);
    }
    // The longest quiet run stays under 30 ms, which is 1323 samples at 44.1 kHz.
    QVERIFY2(longest * 1000 < 30 * m_player->sampleRate(), qPrintable(QString::number(longest)));
    for (const double t : ticks)
        QVERIFY2(!(t > 100 * m_spf + 1e-9 && t < 200 * m_spf - 1e-9), qPrintable(QString::number(t)));
}

QTEST_MAIN(PlayerPlaybackTest)
#include "player_playback_test.moc"
