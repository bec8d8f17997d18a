/*
 * Acts only when focus changes: losing it saves the audio's current pause state before forcing a
 * pause, and regaining it restores that state; without audio only the flag changes.
 */
#include "platform/render/focus_pause.h"

#include "platform/audio/audio_system.h"
#include "platform/core/world.h"

namespace toni {

FocusPause::FocusPause(World& world) : audio_(world.system<AudioSystem>()) {}

bool FocusPause::update(bool focused) {
    if (!focused && !paused_) {
        paused_ = true;
        game_paused_audio_ = audio_ && audio_->paused();
        if (audio_) audio_->set_paused(true);
    } else if (focused && paused_) {
        paused_ = false;
        if (audio_) audio_->set_paused(game_paused_audio_);
    }
    return paused_;
}

} // namespace toni
