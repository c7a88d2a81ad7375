// Form1's range rows: the spin controls, the frame labels and their entry
// boxes, and the buttons that take the player's position as start or end.
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

#include "controls.h"
#include "form1.h"
#include "media_player.h"
#include "range_rules.h"
#include "spin_control.h"
#include "twips.h"

namespace splicora::window {

namespace {
constexpr int kEnterKey = 13;
}  // namespace

void Form1::upDown3Change() {
    const int32_t v = UpDown3->value();
    Label9->setText(QString::number(v));
    m_startFrame = v;
    Label7->setText(minuteSecondText(static_cast<double>(m_startFrame) * m_secPerFrame));
}

void Form1::upDown4Change() {
    const int32_t v = UpDown4->value();
    Label10->setText(QString::number(v));
    m_endFrame = v;
    Label8->setText(minuteSecondText(static_cast<double>(m_endFrame) * m_secPerFrame));
}

void Form1::label9Click() { openEntryBox(Text5, Label9, 3960); }

void Form1::label10Click() { openEntryBox(Text6, Label10, 4320); }

void Form1::openEntryBox(QLineEdit* box, QLabel* label, int top) {
    // Both labels follow UpDown3: the two spin controls are enabled together.
    if (!UpDown3->isEnabled()) return;
    box->show();
    label->hide();
    box->move(px(840), px(top));
    box->setFocus();
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == Text5 || watched == Text6)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        int keyAscii = 0;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            keyAscii = kEnterKey;
        } else if (!key->text().isEmpty()) {
            keyAscii = key->text().at(0).unicode();
        }
        if (watched == Text5) {
            text5KeyPress(keyAscii);
        } else {
            text6KeyPress(keyAscii);
        }
        // The key takes its ordinary effect in the box as well.
    }
    return QWidget::eventFilter(watched, event);
}

// An entry is taken on Enter when the whole text is a number in the user's
// locale and its leading value lies within the row's bounds; the value set is
// the whole value, brought into the spin control's range.
void Form1::text5KeyPress(int keyAscii) {
    if (keyAscii != kEnterKey) return;
    const QString t = Text5->text();
    const std::optional<double> number = localeNumber(t);
    if (!number) return;
    const double lead = leadingValue(t);
    const int32_t m = UpDown4->maximum();
    if (!(lead > 0 && lead < m)) return;
    Label9->setText(t);
    UpDown3->setValue(wholeValueInRange(*number, UpDown3->minimum(), UpDown3->maximum()));
    Text5->hide();
    Label9->show();
}

void Form1::text6KeyPress(int keyAscii) {
    if (keyAscii != kEnterKey) return;
    const QString t = Text6->text();
    const std::optional<double> number = localeNumber(t);
    if (!number) return;
    const double lead = leadingValue(t);
    const int32_t m = UpDown4->maximum();
    if (!(lead > 1 && lead <= m)) return;
    Label10->setText(t);
    UpDown4->setValue(wholeValueInRange(*number, UpDown4->minimum(), UpDown4->maximum()));
    Text6->hide();
    Label10->show();
}

namespace {

// The frame at p seconds, at least `least`, rounded down and brought into the
// spin control's range; nothing when there is no length to divide by.
std::optional<int32_t> frameAt(double p, double secPerFrame, int32_t least,
                               const SpinControl& spin) {
    if (!(secPerFrame > 0.0)) return std::nullopt;
    double f = p / secPerFrame;
    if (!(f >= least)) f = least;  // also a position that is not a number
    return wholeValueInRange(std::floor(std::min(f, 4.0e9)), spin.minimum(), spin.maximum());
}

}  // namespace

void Form1::command4Click() { takePlayerPosition(Label7, Label9, UpDown3, 1); }

void Form1::command5Click() { takePlayerPosition(Label8, Label10, UpDown4, 2); }

void Form1::takePlayerPosition(QLabel* timeLabel, QLabel* frameLabel, SpinControl* spin,
                               int32_t least) {
    const double p = m_player->position();
    timeLabel->setText(minuteSecondText(p));
    const std::optional<int32_t> frame = frameAt(p, m_secPerFrame, least, *spin);
    if (!frame) return;
    frameLabel->setText(QString::number(*frame));
    spin->setValue(*frame);
}

}  // namespace splicora::window
