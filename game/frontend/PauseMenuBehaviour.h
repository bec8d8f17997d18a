#pragma once

#include "game/state/game_state.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/core/sequence.h"
#include "platform/ui/selectable.h"

namespace toni {

class UiSystem;

// The pause menu of a play scene. The back key or the pause button freezes the game (time scale
// 0) and shows the pause panel; from there: continue, options with the music and sound switches
// of the main menu, restart (the stored progress is wiped and the play scene reloaded), or quit.
// Both panels animate through their own controllers, which run in unscaled time.
class PauseMenuBehaviour : public Behaviour {
public:
    // ---- editor fields
    Ref<SceneObject> pausepanel;    // with an Animator whose controller has bool "is_pause"
    Ref<SceneObject> optionpanel;   // with an Animator whose controller has bool "is_option_panel"
    Ref<SceneObject> toggleobj1;    // the music switch, on when the scene loads
    Ref<SceneObject> toggleobj2;    // the sound switch, on when the scene loads
    Ref<SceneObject> obj_theme;     // carries the scene's theme music AudioSource
    Ref<SceneObject> Scene_Manager; // carries the scene's level manager

    // This class's own copies of the main menu's flags, kept the same way (in game_state).
    static inline bool& enable_music = game_state.pause_menu_enable_music;
    static inline bool& enable_audio = game_state.pause_menu_enable_audio;

    static void declare(TypeBuilder<PauseMenuBehaviour>& t);

    void start() override;
    void update() override;

    // ---- button operations
    void pause(); // also the back key
    void continuegame();
    void options();
    void close_options();
    void restartGame();
    void exit();

    bool paused() const { return is_paused; }
    bool options_open() const { return is_options; }

protected:
    void on_destroy() override;

private:
    void ToggleValueChanged(Toggle& change);
    void ToggleValueChanged2(Toggle& change);
    // Shows the level manager's loading panel, deletes the stored progress and, 1.5 s of game
    // time later, loads build index 1 (scene_nu 1) or the main menu (any other number).
    Sequence loadscene(int scene_nu);

    Ref<Animator> anim1; // of pausepanel
    Ref<Animator> anim2; // of optionpanel
    Ref<Toggle> m_Toggle, m_Toggle2;
    Ref<AudioSource> audioSource;
    bool is_paused = false;
    bool is_options = false;
    UiSystem* ui_ = nullptr;
    int music_listener_ = 0, sound_listener_ = 0;
};

} // namespace toni
