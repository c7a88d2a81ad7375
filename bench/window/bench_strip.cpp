// The player's strip at every zoom of a ten-hour file: the strip as the
// window shows it (398 x 73 pixels, offscreen), 1,378,125 frames (ten hours
// at 44.1 kHz, 1152 samples a frame) with a peak each, from the whole file
// down to the closest zoom in steps of 2. At each zoom: one zoom step (Ctrl
// and the wheel, two notches) and 40 pans (the wheel), each handled and
// repainted at once (repaint(), the raster paint done in full). Prints the
// zoom step, the median and the longest pan per zoom, and exits 0 when
// every one is at most 16 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "fake_media_player.h"
#include "player_view.h"

using splicora::player::SeekBar;

namespace {

constexpr int64_t kFrames = 1378125;  // 10 h × 3600 × 44100 / 1152
constexpr double kLength = 36000.0;
constexpr double kTargetMs = 16.0;
constexpr int kPans = 40;

// Handles a wheel event and repaints at once; the milliseconds taken.
double wheelAndPaint(SeekBar* bar, int delta, Qt::KeyboardModifiers modifiers) {
    const QPointF at(bar->width() / 3, bar->height() / 2);
    QElapsedTimer clock;
    clock.start();
    QWheelEvent e(at, bar->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, modifiers,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &e);
    bar->repaint();
    return clock.nsecsElapsed() / 1e6;
}

double paint(SeekBar* bar) {
    QElapsedTimer clock;
    clock.start();
    bar->repaint();
    return clock.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    splicora::player::FakeMediaPlayer player;
    splicora::player::PlayerView view(&player);
    view.setGeometry(0, 0, 398, 73);  // the window's strip: 5970 x 1095 twips
    view.show();
    app.processEvents();
    SeekBar* bar = view.seekBar();
    emit player.mediaChanged(kLength);
    emit player.positionTick(kLength / 3);
    bar->setEnvelopeFrameCount(kFrames, true);
    // Speech-like peaks, in the overview's batches of 4096 frames.
    std::mt19937 rng(1);
    QByteArray batch(4096, 0);
    for (int64_t f = 0; f < kFrames; f += batch.size()) {
        const int n = int(std::min<int64_t>(batch.size(), kFrames - f));
        for (int i = 0; i < n; ++i) batch[i] = char(40 + rng() % 160);
        bar->addEnvelopePeaks(f, batch.left(n));
    }
    bar->setRange(kLength * 0.3, kLength * 0.4);
    bar->repaint();

    std::printf("device pixel ratio %.0f, %lld frames, strip %d x %d\n\n", bar->devicePixelRatioF(),
                static_cast<long long>(kFrames), bar->width(), bar->height());
    std::printf(
        "| zoom | frames shown | device px a frame | zoom step | median pan | longest of %d "
        "pans |\n",
        kPans);
    std::printf("|---|---|---|---|---|---|\n");
    double worst = 0.0;
    const double columns = std::lround((bar->width() - 12) * bar->devicePixelRatioF());
    for (int step = 0;; ++step) {
        // The first row's "zoom step" is a plain repaint of the whole file.
        const double zoomMs = step == 0 ? paint(bar) : wheelAndPaint(bar, 240, Qt::ControlModifier);
        std::vector<double> pans;
        for (int i = 0; i < kPans; ++i)
            pans.push_back(wheelAndPaint(bar, i % 8 < 4 ? -120 : 120, {}));
        std::sort(pans.begin(), pans.end());
        const double panMs = pans.back();
        const double span = bar->view().span;
        std::printf("| %d | %.0f | %.4f | %.2f ms | %.2f ms | %.2f ms |\n", step, span,
                    columns / span, zoomMs, pans[pans.size() / 2], panMs);
        worst = std::max({worst, zoomMs, panMs});
        if (columns / span >= 4.0 - 1e-9) break;
    }
    std::printf("\nlongest repaint %.2f ms (target %.0f ms)\n", worst, kTargetMs);
    return worst <= kTargetMs ? 0 : 1;
}
