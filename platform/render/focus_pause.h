#pragma once

namespace toni {

class AudioSystem;
class World;

// While the window has no focus the world is not stepped and the sound is paused; on return
// the sound goes back to whatever pause the game itself held.
class FocusPause {
public:
    explicit FocusPause(World& world);

    // Call once a frame with the window's focus; true while the world must not be stepped.
    bool update(bool focused);

private:
    AudioSystem* audio_;
    bool paused_ = false;
    bool game_paused_audio_ = false;
};

} // namespace toni
