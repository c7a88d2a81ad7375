// Form1's keyboard shortcuts, acting when no text box has the focus: the
// table of keys and the actions behind them. A key whose action needs an
// analysed file does nothing until there is one (it then goes on to the
// focused control). Further keys are added to the table in setUpKeys.
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "form1.h"
#include "key_table.h"
#include "media_player.h"
#include "spin_control.h"
#ifdef SPLICORA_HAS_PLAYER_VIEW
#include "player_view.h"
#endif

namespace splicora::window {

void Form1::setUpKeys() {
    m_keys = new KeyTable(this);
    // The range rows work (a file is analysed and no operation holds them).
    const auto analysed = [this] { return UpDown3->isEnabled(); };
    const auto add = [this, analysed](QKeyCombination keys, std::function<void()> action) {
        m_keys->add(keys, {std::move(action), analysed});
    };
    add(Qt::Key_Space, [this] { playOrStopKey(); });
    add(Qt::Key_I, [this] { command4Click(); });
    add(Qt::Key_O, [this] { command5Click(); });
    add(Qt::Key_Left, [this] { stepFramesKey(-1); });
    add(Qt::Key_Right, [this] { stepFramesKey(1); });
    add(Qt::ShiftModifier | Qt::Key_Left, [this] { stepSecondsKey(-1.0); });
    add(Qt::ShiftModifier | Qt::Key_Right, [this] { stepSecondsKey(1.0); });
    add(Qt::Key_Home, [this] { seekKey(0.0); });
    add(Qt::Key_End, [this] { seekKey(m_mediaSeconds); });
#ifdef SPLICORA_HAS_PLAYER_VIEW
    // Zoom around the playhead; "+" may need Shift, as on a Japanese layout.
    const auto zoomIn = [this] { seekBar()->zoomAtPlayhead(player::SeekBar::kZoomStep); };
    add(Qt::Key_Plus, zoomIn);
    add(Qt::ShiftModifier | Qt::Key_Plus, zoomIn);
    add(Qt::Key_Minus, [this] { seekBar()->zoomAtPlayhead(1 / player::SeekBar::kZoomStep); });
    add(Qt::Key_0, [this] { seekBar()->showWholeMedia(); });
#endif
    // The edit list's keys (Delete, Ctrl+Z, Ctrl+Y, Ctrl+S) go here, each
    // with its own availability.
}

// Plays from where the playhead is to the end of the media, the player's
// limits lifted; while playing, stops as the stop button does.
void Form1::playOrStopKey() {
    if (m_playing != 0) {
        command2Click();
        return;
    }
    Command2->show();
    Command7->hide();
    m_player->setSelectionStart(-1.0);
    m_player->setSelectionEnd(m_mediaSeconds);
    m_player->play();
}

// To the frame boundary that many frames from the nearest one.
void Form1::stepFramesKey(int frames) {
    if (!(m_secPerFrame > 0.0)) return;
    const double at = std::round(m_player->position() / m_secPerFrame);
    seekKey((at + frames) * m_secPerFrame);
}

void Form1::stepSecondsKey(double seconds) { seekKey(m_player->position() + seconds); }

void Form1::seekKey(double seconds) {
    if (!std::isfinite(seconds)) return;
    m_player->setPosition(std::clamp(seconds, 0.0, std::max(0.0, m_mediaSeconds)));
}

}  // namespace splicora::window
