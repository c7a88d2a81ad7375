// Form1 and the player's strip: the strip's tooltip (the mouse and the
// keys), the range of the start and end frames tinted on it, and a drag
// across it taken as the start and end frames.
#include <QLineEdit>
#include <algorithm>
#include <cmath>

#include "form1.h"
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

// The range as the range rows and the range's preview put it: frame k
// stands for k × sec_per_frame seconds.
void Form1::showRangeOnStrip() {
    if (!(m_secPerFrame > 0.0) || m_endFrame < m_startFrame) {
        seekBar()->setRange(NAN, NAN);
        return;
    }
    seekBar()->setRange(m_startFrame * m_secPerFrame, m_endFrame * m_secPerFrame);
}
#else
player::SeekBar* Form1::seekBar() const { return nullptr; }
void Form1::setUpStrip() {}
void Form1::showRangeOnStrip() {}
#endif

// The strip's frames are the range rows' (laid on the analysis's frame
// count), the frame at a time rounded down as the start and end buttons
// take it. A drag from the very beginning starts at frame 1, the first the
// start row takes, as the start button would.
void Form1::stripFramesSelected(qint64 firstFrame, qint64 lastFrame) {
    if (!UpDown3->isEnabled()) return;
    enterFrame(Text5, std::max<qint64>(firstFrame, 1));
    enterFrame(Text6, lastFrame);
}

}  // namespace splicora::window
