// The loudness envelope in the player strip: it fills as the overview runner
// hands on peaks, shows silence flat, stays crisp and keeps the selection's
// tint at 1x and 2x, draws peaks handed on in batches as if they came at
// once, a second load stops the first one's workers, and the decoding runs
// below the window's priority.
#include <sys/resource.h>

#include <QDir>
#include <QSignalSpy>
#include <QtTest>
#include <fstream>
#include <set>

#include "fake_media_player.h"
#include "overview.h"
#include "overview_runner.h"
#include "player_view.h"
#include "signal_files.h"

using namespace splicora::player;
using splicora::testing::ScratchDir;

namespace {
constexpr int kGapFrames = 424;  // tone, 5 s of silence, tone
constexpr int kCopies = 60;      // a long file: several batches from each worker
}  // namespace

class PlayerOverviewTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fillsAsPeaksArriveAndShowsTheGap();
    void secondLoadStopsTheFirst();
    void decodesBelowTheWindowsPriority();
    void crispWithTheSelectionTinted_data();
    void crispWithTheSelectionTinted();
    void batchesDrawAsOneDelivery_data();
    void batchesDrawAsOneDelivery();

  private:
    // The x of frame `frame` of `frames` in the seek bar, as painted.
    int frameX(int64_t frame, int64_t frames) const;

    ScratchDir m_dir{"splicora-player-overview"};
    QString m_gap;   // tone, 5 s of silence, tone
    QString m_long;  // the same kCopies times over
    FakeMediaPlayer* m_fake = nullptr;
    PlayerView* m_view = nullptr;
};

void PlayerOverviewTest::initTestCase() {
    const std::string gap = m_dir.file("gap.mp3");
    QVERIFY(splicora::testing::makeMp3(splicora::testing::kGapSignal, gap));
    std::ifstream in(gap, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(m_dir.file("long.mp3"), std::ios::binary);
    for (int i = 0; i < kCopies; ++i) out << bytes;
    m_gap = QString::fromStdString(gap);
    m_long = QString::fromStdString(m_dir.file("long.mp3"));
}

void PlayerOverviewTest::init() {
    m_fake = new FakeMediaPlayer;
    m_view = new PlayerView(m_fake);
    m_view->setGeometry(0, 0, 398, 73);  // the window's strip at 96 dpi
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

void PlayerOverviewTest::cleanup() {
    delete m_view;
    delete m_fake;
    QCOMPARE(splicora::overview::activeWorkers(), 0);
}

int PlayerOverviewTest::frameX(int64_t frame, int64_t frames) const {
    const int w = m_view->seekBar()->width() - 12;  // 6 pixels at each end
    return 6 + int(frame * w / frames);
}

void PlayerOverviewTest::fillsAsPeaksArriveAndShowsTheGap() {
    const int frames = kCopies * kGapFrames;
    emit m_fake->mediaChanged(frames * 1152 / 44100.0);
    SeekBar* bar = m_view->seekBar();
    QSignalSpy peaks(m_view->overviewRunner(), &OverviewRunner::peaksReady);
    QSignalSpy finished(m_view->overviewRunner(), &OverviewRunner::finished);
    m_view->startOverview(m_long);
    const QImage before = bar->grab().toImage();
    // Part of the file: the first two copies at least.
    auto reached = [&peaks] {
        qint64 end = 0;
        for (const QList<QVariant>& b : peaks)
            end = std::max(end, b[0].toLongLong() + b[1].toByteArray().size());
        return end;
    };
    QTRY_VERIFY_WITH_TIMEOUT(reached() >= 2 * kGapFrames, 10000);
    const QImage during = bar->grab().toImage();
    QVERIFY(finished.wait(30000) || !finished.isEmpty());
    QCOMPARE(finished.first().first().toBool(), true);
    const QImage after = bar->grab().toImage();
    QVERIFY(before != during);
    QVERIFY(during != after);

    // In the first copy: the tone around frame 60, silence around frame 212.
    QCOMPARE(bar->envelopeFrameCount(), frames);
    const int y = bar->height() / 2 - 4;  // above the groove
    const QColor blank = before.pixelColor(frameX(212, frames), y);
    QCOMPARE(after.pixelColor(frameX(212, frames), y), blank);
    QVERIFY(after.pixelColor(frameX(60, frames), y) != blank);
    QVERIFY(after.pixelColor(frameX(frames - 60, frames), y) != blank);  // the last copy
}

void PlayerOverviewTest::secondLoadStopsTheFirst() {
    OverviewRunner* runner = m_view->overviewRunner();
    // Cancelling returns once the workers have ended.
    m_view->startOverview(m_long);
    m_view->clearOverview();
    QCOMPARE(splicora::overview::activeWorkers(), 0);
    QVERIFY(!runner->isRunning());

    QSignalSpy peaks(runner, &OverviewRunner::peaksReady);
    QSignalSpy finished(runner, &OverviewRunner::finished);
    m_view->startOverview(m_long);
    QVERIFY(peaks.wait(10000));
    m_view->startOverview(m_gap);
    peaks.clear();
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(splicora::overview::activeWorkers(), 0);
    QVERIFY(!runner->isRunning());
    // Nothing of the first file arrived after the second load.
    for (const QList<QVariant>& batch : peaks)
        QVERIFY(batch[0].toLongLong() + batch[1].toByteArray().size() <= kGapFrames);
    QCOMPARE(m_view->seekBar()->envelopeFrameCount(), kGapFrames);
}

// The nice values of this process's threads.
static std::multiset<int> threadNiceValues() {
    std::multiset<int> values;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid.toInt()));
        if (errno == 0) values.insert(nice);
    }
    return values;
}

// The workers decode at nice 10: a write-back or a cut started meanwhile,
// and the window itself, come first.
void PlayerOverviewTest::decodesBelowTheWindowsPriority() {
    OverviewRunner* runner = m_view->overviewRunner();
    const std::multiset<int> before = threadNiceValues();
    std::multiset<int> during;
    bool running = false;
    QObject::connect(runner, &OverviewRunner::peaksReady, m_view, [&] {
        if (running) return;
        running = runner->isRunning();
        during = threadNiceValues();
    });
    QSignalSpy finished(runner, &OverviewRunner::finished);
    m_view->startOverview(m_long);
    QVERIFY(finished.wait(30000) || !finished.isEmpty());
    QVERIFY(running);  // the first peaks came while the workers ran
    QCOMPARE(before.count(10), size_t{0});
    QVERIFY(during.count(10) >= 1);
    QCOMPARE(::getpriority(PRIO_PROCESS, 0), 0);  // the window's own thread
}

void PlayerOverviewTest::crispWithTheSelectionTinted_data() {
    QTest::addColumn<qreal>("scale");
    QTest::newRow("1x") << qreal(1);
    QTest::newRow("2x") << qreal(2);
}

// Every pixel of the envelope's rows is one of the palette's colours or the
// envelope's own: no blended edges. Within the selection the envelope takes
// the highlighted text's colour.
void PlayerOverviewTest::crispWithTheSelectionTinted() {
    QFETCH(qreal, scale);
    SeekBar* bar = m_view->seekBar();
    emit m_fake->mediaChanged(100.0);
    emit m_fake->selectionChanged(50.0, 75.0);
    QByteArray ramp;
    for (int i = 0; i < 1000; ++i) ramp.append(char(i * splicora::overview::kFullScale / 999));
    bar->setEnvelopeFrameCount(1000, true);
    bar->addEnvelopePeaks(0, ramp);

    QImage img(bar->size() * scale, QImage::Format_RGB32);
    img.setDevicePixelRatio(scale);
    bar->render(&img);
    const QPalette& pal = bar->palette();
    const QRgb highlight = pal.color(QPalette::Highlight).rgb();
    const QRgb highlightedText = pal.color(QPalette::HighlightedText).rgb();
    const std::set<QRgb> plain = {pal.color(QPalette::Window).rgb(),
                                  pal.color(QPalette::Mid).rgb()};
    std::set<QRgb> envelope;
    const int x50 = int(std::lround((6 + 0.5 * (bar->width() - 12)) * scale));
    const int x75 = int(std::lround((6 + 0.75 * (bar->width() - 12)) * scale));
    // From past the playhead (at 0) to the end of the groove.
    for (int y = int(7 * scale); y < int((bar->height() - 2) * scale); ++y) {
        for (int x = int(9 * scale); x < int((bar->width() - 6) * scale); ++x) {
            const QRgb c = img.pixel(x, y);
            const bool selected = c == highlight || c == highlightedText;
            if (x > x50 + 1 && x < x75 - 1) {
                QVERIFY2(selected, qPrintable(QStringLiteral("x %1 y %2").arg(x).arg(y)));
            } else if (selected) {
                QVERIFY(x >= x50 - 1 && x <= x75 + 1);
            } else if (!plain.count(c)) {
                envelope.insert(c);
            }
        }
    }
    QCOMPARE(envelope.size(), size_t(1));  // one colour, no blends
    // The loudest frames reach near the top, the quietest stay on the middle.
    const int mid = int((bar->height() / 2) * scale);
    QVERIFY(envelope.count(img.pixel(int((bar->width() - 8) * scale), int(9 * scale))));
    QVERIFY(!envelope.count(img.pixel(int(10 * scale), mid - int(3 * scale))));
}

void PlayerOverviewTest::batchesDrawAsOneDelivery_data() {
    QTest::addColumn<int>("frames");
    QTest::newRow("fewer frames than columns") << 100;
    QTest::newRow("many frames to a column") << 5000;
}

// Peaks handed on in uneven batches, the second half first as the second
// worker may, with the bar painted between them, end as the same picture as
// all of them handed on at once.
void PlayerOverviewTest::batchesDrawAsOneDelivery() {
    QFETCH(int, frames);
    QByteArray all;
    for (int i = 0; i < frames; ++i)
        all.append(char((i * 7919) % (splicora::overview::kFullScale + 1)));
    auto picture = [](SeekBar& bar) {
        QImage img(bar.size(), QImage::Format_RGB32);
        bar.render(&img);
        return img;
    };
    SeekBar whole;
    SeekBar batched;
    for (SeekBar* bar : {&whole, &batched}) {
        bar->resize(386, 36);
        bar->setLength(60.0);
        bar->setEnvelopeFrameCount(frames, true);
    }
    whole.addEnvelopePeaks(0, all);

    picture(batched);  // the columns are worked out before any peak
    const int half = frames / 2;
    batched.addEnvelopePeaks(half, all.mid(half));
    picture(batched);
    for (int at = 0, step = 1; at < half; at += step, step = step % 13 + 3) {
        batched.addEnvelopePeaks(at, all.mid(at, std::min(step, half - at)));
        if (at % 2 == 0) picture(batched);
    }
    QCOMPARE(picture(batched), picture(whole));
}

QTEST_MAIN(PlayerOverviewTest)
#include "player_overview_test.moc"
