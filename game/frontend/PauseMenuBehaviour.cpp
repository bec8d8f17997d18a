/*
 * Keeps the pause state in two flags, is_paused and is_options, and moves the time scale, the
 * panels and their animator bools along with them. The back key and the pause button share one
 * entry, pause, which picks its action from the flags. Restart and exit put the time scale back to
 * 1 first; restart then wipes the progress and reloads through the loadscene sequence.
 */
#include "game/frontend/PauseMenuBehaviour.h"

#include "game/frontend/sound_switches.h"
#include "game/missions/LevelManager.h"
#include "game/state/GameManager.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/ui_system.h"

namespace toni {
namespace {

constexpr int k_play_scene = 1;
constexpr float k_restart_seconds = 1.5f;

} // namespace

void PauseMenuBehaviour::declare(TypeBuilder<PauseMenuBehaviour>& t) {
    t.field("pausepanel", &PauseMenuBehaviour::pausepanel)
        .required()
        .field("optionpanel", &PauseMenuBehaviour::optionpanel)
        .required()
        .field("toggleobj1", &PauseMenuBehaviour::toggleobj1)
        .required()
        .field("toggleobj2", &PauseMenuBehaviour::toggleobj2)
        .required()
        .field("obj_theme", &PauseMenuBehaviour::obj_theme)
        .required()
        .field("Scene_Manager", &PauseMenuBehaviour::Scene_Manager)
        .required()
        .operation("pause", &PauseMenuBehaviour::pause)
        .operation("continuegame", &PauseMenuBehaviour::continuegame)
        .operation("options", &PauseMenuBehaviour::options)
        .operation("close_options", &PauseMenuBehaviour::close_options)
        .operation("restartGame", &PauseMenuBehaviour::restartGame)
        .operation("exit", &PauseMenuBehaviour::exit);
}

void PauseMenuBehaviour::start() {
    audioSource = obj_theme->get_component<AudioSource>();
    anim1 = pausepanel->get_component<Animator>();
    anim2 = optionpanel->get_component<Animator>();
    m_Toggle = toggleobj1->get_component<Toggle>();
    m_Toggle2 = toggleobj2->get_component<Toggle>();
    ui_ = world().system<UiSystem>();
    music_listener_ =
        m_Toggle->on_value_changed().add([this](bool) { ToggleValueChanged(*m_Toggle); });
    sound_listener_ =
        m_Toggle2->on_value_changed().add([this](bool) { ToggleValueChanged2(*m_Toggle2); });
    // Comes last because it can fire the handlers just added, which dereference the toggles and
    // audioSource.
    apply_stored_switches(*m_Toggle, *m_Toggle2, *audioSource, world(), enable_music, enable_audio);
}

// Both handlers capture this and must not outlive it; a toggle that start never resolved is
// skipped.
void PauseMenuBehaviour::on_destroy() {
    if (m_Toggle) m_Toggle->on_value_changed().remove(music_listener_);
    if (m_Toggle2) m_Toggle2->on_value_changed().remove(sound_listener_);
}

// Per-frame ticks run at time scale 0 too, so the back key works while paused.
void PauseMenuBehaviour::update() {
    if (ui_ && ui_->back_key_down()) pause();
}

void PauseMenuBehaviour::ToggleValueChanged(Toggle& change) {
    music_switch_changed(change, *audioSource, enable_music);
}

void PauseMenuBehaviour::ToggleValueChanged2(Toggle& change) {
    sound_switch_changed(change, world());
}

// The options test comes first because is_paused stays true while the options are open. With them
// open, three calls in a row close the options, resume the game and pause it again.
void PauseMenuBehaviour::pause() {
    if (is_options) {
        close_options(); // the game stays paused
    } else if (is_paused) {
        is_paused = false;
        continuegame();
    } else {
        is_paused = true;
        // The panel is made active before its bool is set, and on closing the bool is cleared
        // before the panel is hidden, so the animator takes each change while its object is
        // active.
        pausepanel->set_active(true);
        anim1->set_bool("is_pause", true);
        world().set_time_scale(0.0f);
    }
}

void PauseMenuBehaviour::continuegame() {
    anim1->set_bool("is_pause", false);
    pausepanel->set_active(false);
    world().set_time_scale(1.0f);
    // Cleared here as well, so that after Continue the next back key pauses again.
    is_paused = false;
}

// Leaves is_paused and the time scale alone, so closing the options leads back to the pause panel
// with the game still frozen.
void PauseMenuBehaviour::options() {
    is_options = true;
    anim1->set_bool("is_pause", false); // the pause panel animates away but stays active
    optionpanel->set_active(true);
    anim2->set_bool("is_option_panel", true);
}

// Raises is_pause again because options lowered it, which lets the still active pause panel
// animate back in.
void PauseMenuBehaviour::close_options() {
    is_options = false;
    anim1->set_bool("is_pause", true);
    anim2->set_bool("is_option_panel", false);
    optionpanel->set_active(false);
}

// The time scale goes back to 1 before the sequence starts, since the wait in loadscene counts
// game time and would never end at 0.
void PauseMenuBehaviour::restartGame() {
    world().set_time_scale(1.0f);
    start_sequence(loadscene(k_play_scene));
}

void PauseMenuBehaviour::exit() {
    world().set_time_scale(1.0f);
    world().request_quit();
}

// A missing object, LevelManager or loading panel costs only the display: the error is logged and
// the restart goes on.
Sequence PauseMenuBehaviour::loadscene(int scene_nu) {
    SceneObject* holder = Scene_Manager.get();
    LevelManager* manager = holder ? holder->get_component<LevelManager>() : nullptr;
    if (manager && manager->loading_panel)
        manager->loading_panel->set_active(true);
    else
        log_error("PauseMenuBehaviour: no level manager on Scene_Manager; the restart shows no "
                  "loading panel");
    // Runs before the wait, so the stored progress is already gone while the loading panel is
    // showing.
    GameManager::Reset_All();
    // The caller has set the time scale back to 1, so this wait runs out.
    co_await wait_seconds(k_restart_seconds);
    if (scene_nu == k_play_scene)
        world().load_scene(k_play_scene);
    else
        world().load_scene("MainMenu");
}

} // namespace toni
