// Form1's settings: the options and the window's place read at load and
// written at close, and a restored window kept inside the screen.
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "controls.h"
#include "form1.h"
#include "settings.h"
#include "twips.h"

namespace splicora::window {

// Reads the settings file. The four values are read first; they are then
// applied in order, and the first value refused stops the rest, silently.
void Form1::readSettingsFile() {
    const std::optional<SettingsValues> v = readSettings(m_settingsReadPath, *m_fs);
    if (!v) return;
    if (!Check1->setValue(v->check1)) return;
    if (!Check2->setValue(v->check2)) return;
    const int top = px(v->top);
    move(pos().x(), top);
    move(px(v->left), top);
    moveOntoScreen();
}

void Form1::writeSettingsFile() {
    SettingsValues v;
    v.check1 = static_cast<int16_t>(Check1->value());
    v.check2 = static_cast<int16_t>(Check2->value());
    v.top = pos().y() * kTwipsPerPixel;
    v.left = pos().x() * kTwipsPerPixel;
    // The window closes whether or not the file could be written.
    writeSettings(m_settingsPath, v, *m_fs);
}

// A restored window is kept inside the available area (the screen less its
// panels) of the screen it lies on most, or of the nearest one when it lies
// off every screen (a screen that has since gone, a place saved at another
// scale). A window larger than the area keeps its top-left corner in it.
void Form1::moveOntoScreen() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) return;
    const QRect frame(pos(), frameSize());
    QScreen* chosen = nullptr;
    qint64 bestArea = 0;
    for (QScreen* s : screens) {
        const QRect common = s->availableGeometry().intersected(frame);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            chosen = s;
        }
    }
    if (!chosen) {
        qint64 best = -1;
        const QPoint centre = frame.center();
        for (QScreen* s : screens) {
            const QRect g = s->availableGeometry();
            const qint64 dx = std::max<qint64>({g.left() - centre.x(), 0, centre.x() - g.right()});
            const qint64 dy = std::max<qint64>({g.top() - centre.y(), 0, centre.y() - g.bottom()});
            const qint64 d = dx * dx + dy * dy;
            if (best < 0 || d < best) {
                best = d;
                chosen = s;
            }
        }
    }
    const QRect g = chosen->availableGeometry();
    const int x =
        std::clamp(frame.left(), g.left(), std::max(g.left(), g.right() - frame.width() + 1));
    const int y =
        std::clamp(frame.top(), g.top(), std::max(g.top(), g.bottom() - frame.height() + 1));
    move(x, y);
}

}  // namespace splicora::window
