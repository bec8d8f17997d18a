/*
 * Keeps the music and sound choices in the stored settings and makes the audio output follow them.
 * The handlers store a new choice and then act on it, while apply_stored_switches reads the same
 * keys back when a menu starts. Music mutes a single source; sound pauses the whole audio system.
 */
#include "game/frontend/sound_switches.h"

#include "game/state/settings_keys.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/prefs/settings_store.h"
#include "platform/ui/selectable.h"

namespace toni {
namespace {

constexpr int k_off = 1;
constexpr int k_on = 0;

// All audio output, held or let go; a world without sound has nothing to hold.
void pause_all_audio(World& world, bool paused) {
    if (auto* audio = world.system<AudioSystem>()) audio->set_paused(paused);
}

// A key with no stored value reads as key.absent, so that default decides the result until a
// switch is used.
bool stored_off(const IntKey& key) {
    return stored_settings().get_int(key.name, key.absent) == k_off;
}

} // namespace

void music_switch_changed(const Toggle& change, AudioSource& theme, bool& enable_music) {
    const bool on = change.is_on();
    stored_settings().set_int(k_music_config.name, on ? k_on : k_off);
    log_debug(on ? "Music on" : "Music off");
    enable_music = on;
    theme.set_mute(!on);
}

void sound_switch_changed(const Toggle& change, World& world) {
    const bool on = change.is_on();
    stored_settings().set_int(k_sound_config.name, on ? k_on : k_off);
    log_debug(on ? "Sound on" : "Sound off");
    pause_all_audio(world, !on);
}

void apply_stored_switches(Toggle& music, Toggle& sound, AudioSource& theme, World& world,
                           bool& enable_music, bool& enable_audio) {
    if (stored_off(k_sound_config)) {
        // This inverts the switch instead of setting it, so it ends up off only if it was on
        // before the call.
        sound.set_is_on(!sound.is_on());
        enable_audio = false;
        pause_all_audio(world, true);
    }
    if (stored_off(k_music_config)) {
        music.set_is_on(!music.is_on());
        enable_music = false;
        theme.set_mute(true);
    }
}

} // namespace toni
