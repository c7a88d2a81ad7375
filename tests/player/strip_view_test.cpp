// The strip's zoom and pan: the view arithmetic as a table, the envelope's
// run maxima against a plain scan, and the seek bar under the mouse and the
// keys (zoom around the mouse, pan, whole file, drag to select, a click that
// still seeks, an envelope drawn in whole device pixels at the closest zoom).
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>
#include <random>

#include "envelope_peaks.h"
#include "fake_media_player.h"
#include "overview.h"
#include "player_view.h"
#include "strip_view_math.h"

using namespace splicora::player;
using splicora::player::strip::View;

Q_DECLARE_METATYPE(View)

class StripViewTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void zoomAndPan_data();
    void zoomAndPan();
    void wholeViewColumnsAreTheOverviewsColumns();
    void loudestOverRunsMatchesAScan();
    void ctrlWheelZoomsAroundTheMouse();
    void wheelPansAndZeroShowsTheWhole();
    void dragSelectsFramesAClickSeeks();
    void playheadLeavingTheViewTurnsThePage();
    void closestZoomIsCrispInDevicePixels();

  private:
    // The x of a frame's middle in the bar's current view.
    int xOfFrame(double frame) const;
    void wheel(int x, int delta, Qt::KeyboardModifiers modifiers);
    FakeMediaPlayer* m_fake = nullptr;
    PlayerView* m_view = nullptr;
    SeekBar* m_bar = nullptr;
};

namespace {
constexpr int64_t kFrames = 10000;
constexpr double kLength = 260.0;  // 0.026 s a frame
}  // namespace

void StripViewTest::init() {
    m_fake = new FakeMediaPlayer;
    m_view = new PlayerView(m_fake);
    m_view->setGeometry(0, 0, 398, 73);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    m_bar = m_view->seekBar();
    emit m_fake->mediaChanged(kLength);
    m_bar->setEnvelopeFrameCount(kFrames, true);
}

void StripViewTest::cleanup() {
    delete m_view;
    delete m_fake;
}

int StripViewTest::xOfFrame(double frame) const {
    const int w = m_bar->width() - 12;  // the groove leaves 6 pixels at each end
    return 6 + int(std::lround(strip::columnOf(m_bar->view(), frame + 0.5, w)));
}

void StripViewTest::wheel(int x, int delta, Qt::KeyboardModifiers modifiers) {
    const QPointF at(x, m_bar->height() / 2);
    QWheelEvent e(at, m_bar->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, modifiers,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_bar, &e);
}

// 1000 frames over 400 columns: the closest zoom shows 100 frames.
void StripViewTest::zoomAndPan_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<View>("from");
    QTest::addColumn<double>("arg");
    QTest::addColumn<View>("to");
    const View whole{0, 1000};
    QTest::newRow("in x2 around the middle") << "zoom" << whole << 2.0 << View{250, 500};
    QTest::newRow("in x2 around frame 100") << "zoom@100" << whole << 2.0 << View{50, 500};
    QTest::newRow("anchor stays put") << "zoom@300" << View{200, 400} << 4.0 << View{275, 100};
    QTest::newRow("stops at 4 px a frame") << "zoom" << whole << 1e6 << View{450, 100};
    QTest::newRow("out stops at the whole") << "zoom" << View{450, 100} << 1e-6 << whole;
    QTest::newRow("out near the end stays inside")
        << "zoom@990" << View{800, 200} << 0.5 << View{600, 400};
    QTest::newRow("pan right") << "pan" << View{100, 200} << 50.0 << View{150, 200};
    QTest::newRow("pan stops at the end") << "pan" << View{700, 200} << 500.0 << View{800, 200};
    QTest::newRow("pan stops at the start") << "pan" << View{100, 200} << -500.0 << View{0, 200};
    QTest::newRow("whole cannot pan") << "pan" << whole << 30.0 << whole;
    QTest::newRow("not a number") << "clamp" << View{NAN, 3} << 0.0 << whole;
    QTest::newRow("too close") << "clamp" << View{10, 20} << 0.0 << View{10, 100};
}

void StripViewTest::zoomAndPan() {
    QFETCH(QString, op);
    QFETCH(View, from);
    QFETCH(double, arg);
    QFETCH(View, to);
    const int64_t frames = 1000;
    const int columns = 400;
    View got;
    if (op.startsWith(QStringLiteral("zoom"))) {
        const double anchor = op.contains(u'@') ? op.mid(5).toDouble() : from.first + from.span / 2;
        got = strip::zoomAround(from, anchor, arg, frames, columns);
    } else if (op == QStringLiteral("pan")) {
        got = strip::panBy(from, arg, frames, columns);
    } else {
        got = strip::clampView(from, frames, columns);
    }
    QCOMPARE(got.first, to.first);
    QCOMPARE(got.span, to.span);
}

void StripViewTest::wholeViewColumnsAreTheOverviewsColumns() {
    for (const auto [frames, columns] :
         {std::pair{1000, 377}, {137, 400}, {1, 50}, {5000000, 1193}}) {
        const View whole = strip::wholeView(frames);
        for (int c = 0; c < columns; ++c) {
            const strip::Span s = strip::columnSpan(whole, c, columns, frames);
            const auto o = splicora::overview::columnFrames(c, columns, frames);
            if (o.end - o.first > 1 || frames >= columns) {
                QCOMPARE(s.first, o.first);
                QCOMPARE(s.end, o.end);
            } else {
                QVERIFY(s.first >= o.first && s.end <= std::max(o.end, s.first + 1));
            }
        }
    }
    // The whole frame at a column position, held within the file.
    const View v{100, 50};
    QCOMPARE(strip::wholeFrameAt(v, 0, 100, 1000), 100);
    QCOMPARE(strip::wholeFrameAt(v, 99.9, 100, 1000), 149);
    QCOMPARE(strip::wholeFrameAt(v, 1e9, 100, 1000), 1000);
    QCOMPARE(strip::wholeFrameAt(View{0, 1000}, -5, 100, 1000), 0);
}

void StripViewTest::loudestOverRunsMatchesAScan() {
    std::mt19937 rng(7);
    std::vector<uint8_t> peaks(3000);
    for (auto& p : peaks) p = uint8_t(rng() % 200);
    EnvelopePeaks env;
    // In two batches, the later first, with a gap left unknown.
    env.add(1000, peaks.data() + 1000, 2000);
    env.add(0, peaks.data(), 900);
    for (int i = 0; i < 400; ++i) {
        int64_t a = rng() % 3000, b = rng() % 3001;
        if (a > b) std::swap(a, b);
        uint8_t want = EnvelopePeaks::kNoPeak;
        for (int64_t f = a; f < b; ++f)
            if (f < 900 || f >= 1000)
                want = want == EnvelopePeaks::kNoPeak ? peaks[f] : std::max(want, peaks[f]);
        QCOMPARE(env.loudest(a, b), want);
    }
    QCOMPARE(env.loudest(900, 1000), EnvelopePeaks::kNoPeak);
    QCOMPARE(env.loudest(2990, 5000), *std::max_element(peaks.begin() + 2990, peaks.end()));
}

void StripViewTest::ctrlWheelZoomsAroundTheMouse() {
    QCOMPARE(m_bar->view().span, double(kFrames));
    const int x = 100;
    const double before = strip::frameAt(m_bar->view(), x - 6, m_bar->width() - 12);
    wheel(x, 240, Qt::ControlModifier);  // two notches: twice as close
    QCOMPARE(m_bar->view().span, kFrames / 2.0);
    QVERIFY(std::abs(strip::frameAt(m_bar->view(), x - 6, m_bar->width() - 12) - before) < 1e-6);
    // Far in, the closest zoom is 4 device pixels a frame.
    for (int i = 0; i < 40; ++i) wheel(x, 120, Qt::ControlModifier);
    const double dpr = m_bar->devicePixelRatioF();
    QCOMPARE(m_bar->view().span, std::lround((m_bar->width() - 12) * dpr) / 4.0);
    // The keys zoom around the playhead.
    m_bar->showWholeMedia();
    emit m_fake->positionTick(kLength / 4);
    m_bar->zoomAtPlayhead(SeekBar::kZoomStep);
    QCOMPARE(m_bar->view().first, kFrames / 4.0 - kFrames / 8.0);
}

void StripViewTest::wheelPansAndZeroShowsTheWhole() {
    wheel(50, 120, {});  // nothing to pan at the whole file
    QCOMPARE(m_bar->view().first, 0.0);
    m_bar->setFocus();
    QTest::keyClick(m_bar, Qt::Key_Plus);
    QTest::keyClick(m_bar, Qt::Key_Plus);
    const View zoomed = m_bar->view();
    QCOMPARE(zoomed.span, kFrames / 4.0);
    wheel(50, -120, {});  // down: later in the file, by an eighth of the view
    QCOMPARE(m_bar->view().first, zoomed.first + zoomed.span / 8);
    QTest::keyClick(m_bar, Qt::Key_Minus);
    QCOMPARE(m_bar->view().span, kFrames / 2.0);
    QTest::keyClick(m_bar, Qt::Key_0);
    QCOMPARE(m_bar->view().first, 0.0);
    QCOMPARE(m_bar->view().span, double(kFrames));
    QVERIFY(m_fake->calls.isEmpty());
}

void StripViewTest::dragSelectsFramesAClickSeeks() {
    QSignalSpy selected(m_bar, &SeekBar::framesSelected);
    // Zoomed in, so that the drag lands on exact frames.
    wheel(200, 120 * 8, Qt::ControlModifier);
    const double first = m_bar->view().first;
    const int y = m_bar->height() / 2;
    QTest::mousePress(m_bar, Qt::LeftButton, {}, {xOfFrame(first + 40), y});
    QTest::mouseMove(m_bar, {xOfFrame(first + 30), y});
    QTest::mouseMove(m_bar, {xOfFrame(first + 20), y});
    QTest::mouseRelease(m_bar, Qt::LeftButton, {}, {xOfFrame(first + 20), y});
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected[0][0].toLongLong(), int64_t(first) + 20);  // ordered
    QCOMPARE(selected[0][1].toLongLong(), int64_t(first) + 40);
    // A move under 3 pixels is still a click: it seeks, and selects nothing.
    m_fake->clear();
    QTest::mousePress(m_bar, Qt::LeftButton, {}, {100, y});
    QTest::mouseMove(m_bar, {102, y});
    QTest::mouseRelease(m_bar, Qt::LeftButton, {}, {102, y});
    QCOMPARE(selected.size(), 1);
    QVERIFY(!m_fake->calls.isEmpty());
    QVERIFY(m_fake->calls.last().startsWith(QStringLiteral("position=")));
}

void StripViewTest::playheadLeavingTheViewTurnsThePage() {
    m_bar->zoomAtPlayhead(4.0);  // the playhead at 0: frames 0 to 2500
    QCOMPARE(m_bar->view().first, 0.0);
    emit m_fake->positionTick(2000 * 0.026);  // inside: the view stays
    QCOMPARE(m_bar->view().first, 0.0);
    emit m_fake->positionTick(2600 * 0.026);  // past the right edge
    QVERIFY(std::abs(m_bar->view().first - (2600 - 0.05 * 2500)) < 1e-6);
    emit m_fake->positionTick(0.0);  // a key moved it back to the start
    QCOMPARE(m_bar->view().first, 0.0);
    QCOMPARE(m_bar->view().span, 2500.0);
}

// At 4 device pixels a frame, frames loud and silent by turns show as runs
// of exactly 4 device pixels: no column is shared or blended.
void StripViewTest::closestZoomIsCrispInDevicePixels() {
    QByteArray peaks(int(kFrames), char(0));
    for (int i = 0; i < kFrames; i += 2) peaks[i] = char(splicora::overview::peakByte(1.0f));
    m_bar->addEnvelopePeaks(0, peaks);
    m_bar->setRange(NAN, NAN);
    for (int i = 0; i < 40; ++i) m_bar->zoomAtPlayhead(2.0);
    const QImage img = m_bar->grab().toImage();
    const qreal dpr = img.devicePixelRatio();
    QCOMPARE(dpr, m_bar->devicePixelRatioF());
    const int y = int(std::lround(12 * dpr));  // above the middle: only loud frames reach it
    const int from = int(std::lround(6 * dpr)) + 8,
              to = int(std::lround((m_bar->width() - 6) * dpr)) - 8;
    QList<int> runs;
    int run = 0;
    QColor runColour;
    for (int x = from; x < to; ++x) {
        const QColor c = img.pixelColor(x, y);
        if (x > from && c != runColour) {
            runs << run;
            run = 0;
        }
        runColour = c;
        ++run;
    }
    runs.removeFirst();  // the partial ones at the ends
    QVERIFY(runs.size() > 10);
    for (int r : runs) QCOMPARE(r, 4);
}

QTEST_MAIN(StripViewTest)
#include "strip_view_test.moc"
