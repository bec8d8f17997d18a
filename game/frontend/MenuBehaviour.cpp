/*
 * Connects the main menu's buttons and switches to scene loads, stored settings and panel
 * visibility. start resolves the components from the editor fields, listens to both toggles and
 * then applies the stored choices, so a switch change takes the same handlers at start-up as from
 * the player. A language choice is stored and shown at once, while play goes through a short
 * sequence before its scene load. on_destroy takes the two listeners off again.
 */
#include "game/frontend/MenuBehaviour.h"

#include "game/frontend/sound_switches.h"
#include "game/shared/log_panel.h"
#include "game/shared/ui_language.h"
#include "game/state/settings_keys.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/prefs/settings_store.h"
#include "platform/ui/ui_system.h"

namespace toni {
namespace {

constexpr int k_play_scene = 1;
constexpr float k_loading_panel_seconds = 0.1f;

} // namespace

void MenuBehaviour::declare(TypeBuilder<MenuBehaviour>& t) {
    t.field("toggleobj1", &MenuBehaviour::toggleobj1)
        .required()
        .field("toggleobj2", &MenuBehaviour::toggleobj2)
        .required()
        .field("lang_panel", &MenuBehaviour::lang_panel)
        .required()
        .field("obj_theme", &MenuBehaviour::obj_theme)
        .required()
        .field("Menu", &MenuBehaviour::Menu)
        .required()
        .field("option_panel", &MenuBehaviour::option_panel)
        .required()
        .field("loadingPanel", &MenuBehaviour::loadingPanel)
        .required()
        .operation("open_language_panel", &MenuBehaviour::open_language_panel)
        .operation("lang_EN", &MenuBehaviour::lang_EN)
        .operation("lang_AR", &MenuBehaviour::lang_AR)
        .operation("Open_options", &MenuBehaviour::Open_options)
        .operation("close_options", &MenuBehaviour::close_options)
        .operation("startGame", &MenuBehaviour::startGame)
        .operation("store", &MenuBehaviour::store)
        .operation("main_menu", &MenuBehaviour::main_menu)
        .operation("exit", &MenuBehaviour::exit);
}

void MenuBehaviour::start() {
    audioSource = obj_theme->get_component<AudioSource>();
    m_Toggle = toggleobj1->get_component<Toggle>();
    m_Toggle2 = toggleobj2->get_component<Toggle>();
    ui_ = world().system<UiSystem>();
    // The handlers read the toggle's state themselves; registered before the stored choices
    // are applied, so they run for the start-up inversion too.
    music_listener_ =
        m_Toggle->on_value_changed().add([this](bool) { ToggleValueChanged(*m_Toggle); });
    sound_listener_ =
        m_Toggle2->on_value_changed().add([this](bool) { ToggleValueChanged2(*m_Toggle2); });
    // Needs audioSource and both toggles resolved above, because the handlers that fire during
    // this call dereference them.
    apply_stored_switches(*m_Toggle, *m_Toggle2, *audioSource, world(), enable_music, enable_audio);
    show_ui_in_language(world(), stored_language_is_arabic(k_language));
}

// The handlers capture this, so they are taken off before the menu goes away. The toggles are
// still null if start never ran, hence the tests.
void MenuBehaviour::on_destroy() {
    if (m_Toggle) m_Toggle->on_value_changed().remove(music_listener_);
    if (m_Toggle2) m_Toggle2->on_value_changed().remove(sound_listener_);
}

void MenuBehaviour::update() {
    if (ui_ && ui_->back_key_down()) world().request_quit();
}

void MenuBehaviour::ToggleValueChanged(Toggle& change) {
    music_switch_changed(change, *audioSource, enable_music);
}

// Unlike the music handler, this one hands over the world instead of a single audio source and a
// flag.
void MenuBehaviour::ToggleValueChanged2(Toggle& change) {
    sound_switch_changed(change, world());
}

void MenuBehaviour::open_language_panel() {
    lang_panel->set_active(true);
}

// Writes the choice under the key that start reads back, then switches the visible texts, so it
// holds both for this scene and for the next start of the menu.
void MenuBehaviour::lang_EN() {
    lang_panel->set_active(false);
    stored_settings().set_string(k_language.name, "EN");
    show_ui_in_language(world(), false);
}

void MenuBehaviour::lang_AR() {
    lang_panel->set_active(false);
    stored_settings().set_string(k_language.name, "AR");
    show_ui_in_language(world(), true);
}

void MenuBehaviour::Open_options() {
    Menu->set_active(false);
    option_panel->set_active(true);
}

void MenuBehaviour::close_options() {
    option_panel->set_active(false);
    Menu->set_active(true);
}

void MenuBehaviour::startGame() {
    start_sequence(new_load());
}

// The frame loop goes on during the wait, so the loading panel can appear before the scene load is
// requested. The wait counts game time and would not end at time scale 0.
Sequence MenuBehaviour::new_load() {
    Menu->set_active(false);
    loadingPanel->set_active(true);
    co_await wait_seconds(k_loading_panel_seconds);
    world().load_scene(k_play_scene);
}

void MenuBehaviour::store() {
    world().load_scene(k_play_scene);
}

void MenuBehaviour::main_menu() {
    world().load_scene("MainMenu");
}

void MenuBehaviour::exit() {
    world().request_quit();
}

} // namespace toni
