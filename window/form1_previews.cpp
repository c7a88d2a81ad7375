// Form1's previews: playing from the start frame, the range, around the end
// frame, lifting the limits, and the player's state changes.
#include <QLabel>
#include <QPushButton>

#include "controls.h"
#include "form1.h"
#include "media_player.h"
#include "range_rules.h"

namespace splicora::window {

// Frame k stands for k × sec_per_frame seconds.

void Form1::command7Click() {
    Command2->show();
    Command7->hide();
    const double start = static_cast<double>(m_startFrame) * m_secPerFrame;
    m_player->setSelectionStart(start);
    m_player->setPosition(start);
    m_player->setSelectionEnd(m_mediaSeconds);
    m_player->play();
}

void Form1::command2Click() {
    m_player->stop();
    Command7->show();
    Command2->hide();
}

void Form1::command8Click() {
    m_player->setSelectionStart(static_cast<double>(m_startFrame) * m_secPerFrame);
    m_player->setSelectionEnd(static_cast<double>(m_endFrame) * m_secPerFrame);
    m_player->play();
}

void Form1::command10Click() {
    const double end = static_cast<double>(m_endFrame) * m_secPerFrame;
    m_player->setSelectionStart(end - 3.0);
    m_player->setSelectionEnd(end);
    m_player->play();
}

void Form1::command11Click() {
    // The frame after the end frame is counted in 32 bits, then widened.
    const auto next = static_cast<int32_t>(static_cast<uint32_t>(m_endFrame) + 1u);
    const double from = static_cast<double>(next) * m_secPerFrame;
    m_player->setSelectionStart(from);
    m_player->setPosition(from);
    m_player->setSelectionEnd(from + 3.0);
    m_player->play();
}

void Form1::command9Click() {
    m_player->setSelectionStart(-1.0);
    m_player->setSelectionEnd(m_mediaSeconds);
    m_player->setPosition(0.0);
}

void Form1::mediaPlayer1StateChange(int /*oldState*/, int newState) {
    if (newState == player::MediaPlayer::kPlaying) {
        m_playing = -1;
    } else if (newState == player::MediaPlayer::kStopped) {
        m_playing = 0;
        // Back to the start frame as the label shows it; before any analysis
        // the label holds no number and the position stays where it is.
        if (const std::optional<double> start = localeNumber(Label9->text())) {
            m_player->setPosition(*start * m_secPerFrame);
        }
    }
}

}  // namespace splicora::window
