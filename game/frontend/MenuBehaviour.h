#pragma once

#include "game/state/game_state.h"
#include "platform/audio/audio_source.h"
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/core/sequence.h"
#include "platform/ui/selectable.h"

namespace toni {

class UiSystem;

// The main menu: play, store, options, language, main menu and exit, and the music and sound
// switches, whose stored choices are applied again each time the menu starts. The back key
// quits from here.
class MenuBehaviour : public Behaviour {
public:
    // ---- editor fields
    Ref<SceneObject> toggleobj1; // the music switch (a Toggle), on when the scene loads
    Ref<SceneObject> toggleobj2; // the sound switch (a Toggle), on when the scene loads
    Ref<SceneObject> lang_panel; // the language choice
    Ref<SceneObject> obj_theme;  // carries the theme music's AudioSource
    Ref<SceneObject> Menu;       // the main panel
    Ref<SceneObject> option_panel;
    Ref<SceneObject> loadingPanel; // shown while the play scene loads

    // Whether music and sound are on, as this menu last set them (kept in game_state).
    static inline bool& enable_music = game_state.main_menu_enable_music;
    static inline bool& enable_audio = game_state.main_menu_enable_audio;

    static void declare(TypeBuilder<MenuBehaviour>& t);

    void start() override;
    void update() override;

    // ---- button operations
    void open_language_panel();
    void lang_EN();
    void lang_AR();
    void Open_options();
    void close_options();
    void startGame();
    void store();     // the play scene at once, without the loading panel
    void main_menu(); // the scene named "MainMenu"
    void exit();

protected:
    void on_destroy() override;

private:
    void ToggleValueChanged(Toggle& change);
    void ToggleValueChanged2(Toggle& change);
    Sequence new_load();

    Ref<Toggle> m_Toggle;  // of toggleobj1 (music)
    Ref<Toggle> m_Toggle2; // of toggleobj2 (sound)
    Ref<AudioSource> audioSource;
    UiSystem* ui_ = nullptr; // the back key; none in a world without a UI
    int music_listener_ = 0, sound_listener_ = 0;
};

} // namespace toni
