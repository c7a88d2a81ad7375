// Form1 and the player's strip: the strip's tooltip (the mouse and the
// keys), the range of the start and end frames tinted on it, and a drag
// across it taken as the start and end frames.
#include <QLineEdit>
#include <algorithm>
#include <cmath>

#include "form1.h"
#include "frame_index_model.h"
#include "media_player.h"
#include "spin_control.h"
#include "texts.h"
#ifdef SPLICORA_HAS_PLAYER_VIEW
#include "player_view.h"
#endif

namespace splicora::window {

#ifdef SPLICORA_HAS_PLAYER_VIEW
player::SeekBar* Form1::seekBar() const {
    return static_cast<player::PlayerView*>(MediaPlayer1)->seekBar();
}

void Form1::setUpStrip() {
    seekBar()->setToolTip(texts::kTipSeekBar);
    connect(seekBar(), &player::SeekBar::framesSelected, this, &Form1::stripFramesSelected);
}

// The range as the cut takes it: the start frame's beginning to the end
// frame's end, frame k (from 1) lying over [k - 1, k) × sec_per_frame.
void Form1::showRangeOnStrip() {
    if (!(m_secPerFrame > 0.0) || m_startFrame < 1 || m_endFrame < m_startFrame) {
        seekBar()->setRange(NAN, NAN);
        return;
    }
    seekBar()->setRange((m_startFrame - 1) * m_secPerFrame, m_endFrame * m_secPerFrame);
}
#else
player::SeekBar* Form1::seekBar() const { return nullptr; }
void Form1::setUpStrip() {}
void Form1::showRangeOnStrip() {}
#endif

// The strip counts its frames from 0, the range rows from 1.
void Form1::stripFramesSelected(qint64 firstFrame, qint64 lastFrame) {
    if (!UpDown3->isEnabled()) return;
    enterFrame(Text5, firstFrame + 1);
    enterFrame(Text6, lastFrame + 1);
}

int64_t Form1::playheadFrame() {
    if (!(m_secPerFrame > 0.0)) return 0;
    const double p = std::max(0.0, m_player->position());
    const double f = std::floor(std::min(p / m_secPerFrame, 4.0e9)) + 1;
    return std::clamp<int64_t>(int64_t(f), 1, m_frameIndex->count());
}

}  // namespace splicora::window
