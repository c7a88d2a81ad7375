// Form1's range rows: the spin controls, the frame labels and their entry
// boxes (a frame number, or a time read as the command line reads it), and
// the buttons that take the player's position as start or end.
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

#include "controls.h"
#include "form1.h"
#include "frame_index_model.h"
#include "frame_naming.h"
#include "media_player.h"
#include "range_rules.h"
#include "spin_control.h"
#include "stream.h"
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
    showRangeOnStrip();
}

void Form1::upDown4Change() {
    const int32_t v = UpDown4->value();
    Label10->setText(QString::number(v));
    m_endFrame = v;
    Label8->setText(minuteSecondText(static_cast<double>(m_endFrame) * m_secPerFrame));
    showRangeOnStrip();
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
        // Escape closes the box and leaves the row as it was.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            auto* box = static_cast<QLineEdit*>(watched);
            box->hide();
            (box == Text5 ? Label9 : Label10)->show();
            return true;
        }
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
// the whole value, brought into the spin control's range. A time stands for
// the number of the frame that holds it.
void Form1::text5KeyPress(int keyAscii) {
    if (keyAscii == kEnterKey) takeEntry(Text5);
}

void Form1::text6KeyPress(int keyAscii) {
    if (keyAscii == kEnterKey) takeEntry(Text6);
}

// The start row takes 0 < lead < the end control's maximum, the end row
// 1 < lead <= that maximum.
bool Form1::takeEntry(QLineEdit* box) {
    const bool start = box == Text5;
    const QString t = entryText(box);
    const std::optional<double> number = localeNumber(t);
    if (!number) return false;
    const double lead = leadingValue(t);
    const int32_t m = UpDown4->maximum();
    if (!(start ? lead > 0 && lead < m : lead > 1 && lead <= m)) return false;
    QLabel* label = start ? Label9 : Label10;
    SpinControl* spin = start ? UpDown3 : UpDown4;
    label->setText(t);
    spin->setValue(wholeValueInRange(*number, spin->minimum(), spin->maximum()));
    box->hide();
    label->show();
    return true;
}

// A time (it has a ':') names the frame holding what a gapless player plays
// then; past the end of the media, a start one frame past the last (which
// the row refuses) and an end the last frame, as on the command line. The
// file's stream model is read for it once. Text that is no time, or a file
// whose model cannot be read, stays as typed (and is refused as a number).
QString Form1::entryText(const QLineEdit* box) {
    const QString text = box->text().trimmed();
    if (!text.contains(u':')) return box->text();
    const std::optional<stream::FramePlace> place = stream::parseFramePlace(text.toStdString());
    if (!place || place->kind != stream::FramePlace::Kind::Time) return box->text();
    const QString path = Text3->text();
    if (!m_timeModel || m_timeModelPath != path) {
        stream::StreamResult read = stream::readStream(path.toStdString(), *m_fs);
        if (!read.stream) return box->text();
        m_timeModel = std::make_shared<const stream::Stream>(std::move(*read.stream));
        m_timeModelPath = path;
    }
    int64_t frame = stream::frameOf(*place, m_frameIndex->positions(), m_timeModel.get());
    // An end past the end of the media means the last frame.
    if (box == Text6) frame = std::min<int64_t>(frame, m_frameIndex->count());
    return QString::number(frame);
}

void Form1::enterFrame(QLineEdit* box, int64_t frame) {
    const QString before = box->text();
    box->setText(QString::number(frame));
    if (!takeEntry(box)) box->setText(before);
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
