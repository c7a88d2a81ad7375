// The player's own display and controls, against the recording fake: the
// view follows the player's display signals without reading its getters, and
// its controls put and call exactly what they say.
#include "player_view.h"

#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include "fake_media_player.h"
#include "player_texts.h"

using namespace splicora::player;

class PlayerViewTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void followsDisplaySignalsWithoutGets();
    void buttonsCallThePlayer();
    void seekBarMovesThePosition();
    void seekBarWhilePlayingMovesOnRelease();
    void saysWhenNoAudioOutput();
    void paintsSelectionAndPlayhead();
    void timeText_data();
    void timeText();

  private:
    QPoint seekPoint(double fraction) const;
    FakeMediaPlayer* m_fake = nullptr;
    PlayerView* m_view = nullptr;
};

void PlayerViewTest::init() {
    m_fake = new FakeMediaPlayer;
    m_view = new PlayerView(m_fake);
    m_view->setObjectName(QStringLiteral("MediaPlayer1"));
    // This exact size is what the last check in followsDisplaySignalsWithoutGets measures every
    // child's geometry against.
    m_view->setGeometry(0, 0, 398, 73);  // 5970 x 1095 twips at 96 dpi
    m_view->show();
    // Failing this check fails init, so no test sends mouse or key events to, or grabs pixels
    // from, a window that was never exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

// The view is constructed on the fake, so the view is deleted first and never outlives the player
// it was given.
void PlayerViewTest::cleanup() {
    delete m_view;
    delete m_fake;
}

// Maps a fraction of the media to a seek-bar point at mid-height; for a bar 212 pixels wide, w is
// 200 and 0.5 gives x = 6 + 100 = 106.
QPoint PlayerViewTest::seekPoint(double fraction) const {
    SeekBar* bar = m_view->seekBar();
    // The groove leaves 6 pixels at each end for the playhead's marker.
    const int w = bar->width() - 12;
    return {6 + int(std::lround(fraction * w)), bar->height() / 2};
}

// The fake records every call made on it, so an empty call list after the signals and a repaint
// shows that the view drew only from what the signals carried.
void PlayerViewTest::followsDisplaySignalsWithoutGets() {
    auto* time = m_view->findChild<QLabel*>(QStringLiteral("timeLabel"));
    QVERIFY(time);
    emit m_fake->mediaChanged(205.0);
    emit m_fake->selectionChanged(10.0, 20.0);
    emit m_fake->positionTick(65.43);
    // 65.43 s is 1 minute 5.43 s, cut to one decimal as 1:05.4, and 205 s is 3:25.0.
    QCOMPARE(time->text(), QStringLiteral("1:05.4 / 3:25.0"));
    QCOMPARE(m_view->seekBar()->length(), 205.0);
    QCOMPARE(m_view->seekBar()->shownPosition(), 65.43);
    // The state change and the forced repaint check that painting, too, makes no call on the
    // player.
    m_fake->raiseState(MediaPlayer::kPlaying);
    m_view->repaint();
    QVERIFY2(m_fake->calls.isEmpty(), qPrintable(m_fake->calls.join(QLatin1Char(','))));
    // Every control fits into the strip.
    for (QWidget* w : m_view->findChildren<QWidget*>())
        QVERIFY2(m_view->rect().contains(w->geometry()), qPrintable(w->objectName()));
}

// The play/pause button's tooltip comes from the shared texts, so a change of wording there does
// not break this test.
void PlayerViewTest::buttonsCallThePlayer() {
    auto* playPause = m_view->findChild<QToolButton*>(QStringLiteral("playPauseButton"));
    auto* stop = m_view->findChild<QToolButton*>(QStringLiteral("stopButton"));
    auto* volume = m_view->findChild<QSlider*>(QStringLiteral("volumeSlider"));
    QVERIFY(playPause && stop && volume);
    QCOMPARE(playPause->toolTip(), QString::fromUtf8(texts::kPlay));
    QTest::mouseClick(playPause, Qt::LeftButton);
    QCOMPARE(m_fake->calls, QStringList{QStringLiteral("play")});
    // The button follows the player's state, not its own clicks.
    m_fake->raiseState(MediaPlayer::kPlaying);
    QCOMPARE(playPause->toolTip(), QString::fromUtf8(texts::kPause));
    // The same button now asks for a pause, because the raised state, not the earlier click,
    // decided what it does.
    QTest::mouseClick(playPause, Qt::LeftButton);
    m_fake->raiseState(MediaPlayer::kPaused);
    QCOMPARE(playPause->toolTip(), QString::fromUtf8(texts::kPlay));
    QTest::mouseClick(stop, Qt::LeftButton);
    // A slider value of 50 reaches the player as 0.5, the last of the four recorded calls.
    volume->setValue(50);
    QCOMPARE(m_fake->calls, (QStringList{QStringLiteral("play"), QStringLiteral("pause"),
                                         QStringLiteral("stop"), QStringLiteral("volume=0.5")}));
}

// With 200 s of media, the middle of the groove is 100 s.
void PlayerViewTest::seekBarMovesThePosition() {
    emit m_fake->mediaChanged(200.0);
    QTest::mouseClick(m_view->seekBar(), Qt::LeftButton, {}, seekPoint(0.5));
    QCOMPARE(m_fake->calls.size(), 2);  // press and release
    QCOMPARE(m_fake->calls.last(), QStringLiteral("position=100"));
    m_fake->clear();
    m_view->seekBar()->setFocus();
    // Home puts the start of the media, with exactly one call.
    QTest::keyClick(m_view->seekBar(), Qt::Key_Home);
    QCOMPARE(m_fake->calls, QStringList{QStringLiteral("position=0")});
}

// While playing, a drag on the playhead shows the new place at once but puts it only once, on
// release.
void PlayerViewTest::seekBarWhilePlayingMovesOnRelease() {
    emit m_fake->mediaChanged(200.0);
    emit m_fake->positionTick(50.0);
    m_fake->raiseState(MediaPlayer::kPlaying);
    SeekBar* bar = m_view->seekBar();
    // Taken by its marker on top, the playhead follows the mouse.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(seekPoint(0.25).x() + 1, 2));
    QTest::mouseMove(bar, seekPoint(0.5));
    // Ticks from the playing player do not pull the playhead from the hand.
    emit m_fake->positionTick(3.0);
    // The move to the middle shows 100 s of 200, and the tick to 3 s is ignored.
    QCOMPARE(bar->shownPosition(), 100.0);
    QVERIFY(m_fake->calls.isEmpty());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, seekPoint(0.75));
    QCOMPARE(m_fake->calls.size(), 1);
    QVERIFY(m_fake->calls[0].startsWith(QStringLiteral("position=")));
    const double put = m_fake->calls[0].mid(9).toDouble();
    // The allowed error is the media length over the bar width, about one pixel's worth of
    // seconds: with a 400-pixel bar, 0.5 s.
    QVERIFY2(std::abs(put - 150.0) <= 200.0 / bar->width(), qPrintable(m_fake->calls[0]));
}

// The note starts hidden and its visibility follows each availability signal both ways.
void PlayerViewTest::saysWhenNoAudioOutput() {
    auto* note = m_view->findChild<QLabel*>(QStringLiteral("noOutputLabel"));
    QVERIFY(note);
    QVERIFY(!note->isVisible());
    emit m_fake->outputAvailabilityChanged(false);
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), QString::fromUtf8(texts::kNoAudioOutput));
    emit m_fake->outputAvailabilityChanged(true);
    QVERIFY(!note->isVisible());
}

void PlayerViewTest::paintsSelectionAndPlayhead() {
    emit m_fake->mediaChanged(100.0);
    // With 100 s of media, the highlight runs from 0 to 50 s, so 0.02 and 0.45 fall inside it and
    // 0.6 falls outside.
    emit m_fake->selectionChanged(-1.0, 50.0);  // no lower limit: from the start
    emit m_fake->positionTick(75.0);
    SeekBar* bar = m_view->seekBar();
    const QImage img = bar->grab().toImage();
    const QColor highlight = bar->palette().color(QPalette::Highlight);
    const QColor mark = bar->palette().color(QPalette::WindowText);
    const int y = bar->height() / 2;
    QCOMPARE(img.pixelColor(seekPoint(0.02).x(), y), highlight);
    QCOMPARE(img.pixelColor(seekPoint(0.45).x(), y), highlight);
    QVERIFY(img.pixelColor(seekPoint(0.6).x(), y) != highlight);
    // The playhead at 75 s is drawn in the palette's WindowText colour at the 0.75 point.
    QCOMPARE(img.pixelColor(seekPoint(0.75).x(), y), mark);
}

// The rows check that tenths are cut rather than rounded, that minutes run past 60 with no hour
// field, and that negative times show as zero.
void PlayerViewTest::timeText_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0:00.0");
    QTest::newRow("truncated") << 59.99 << QStringLiteral("0:59.9");
    QTest::newRow("minutes") << 3725.5 << QStringLiteral("62:05.5");
    QTest::newRow("negative") << -3.0 << QStringLiteral("0:00.0");
}

void PlayerViewTest::timeText() {
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(PlayerView::timeText(seconds), text);
}

QTEST_MAIN(PlayerViewTest)
#include "player_view_test.moc"
