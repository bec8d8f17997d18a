#pragma once

namespace toni {

class AudioSource;
class Toggle;
class World;

// The music and sound switches that the main menu and the pause menu share. Both keep the choices
// under the same stored keys, write the same debug lines and act on the same outputs; each menu
// passes its own class's flags.

// Music switch handler: on stores "music_config" 0, writes "Music on", sets `enable_music` and
// unmutes the theme; off stores 1, writes "Music off", clears the flag and mutes the theme.
void music_switch_changed(const Toggle& change, AudioSource& theme, bool& enable_music);

// Sound switch handler: on stores "sound_config" 0, writes "Sound on" and resumes all audio
// output; off stores 1, writes "Sound off" and pauses it. No flag changes.
void sound_switch_changed(const Toggle& change, World& world);

// The start hook's last steps, after the listeners are registered: a stored "off" (1) inverts
// the sound switch (its listener runs), clears `enable_audio` and pauses all output; then a
// stored music "off" inverts the music switch, clears `enable_music` and mutes the theme. Any
// other stored value counts as on.
void apply_stored_switches(Toggle& music, Toggle& sound, AudioSource& theme, World& world,
                           bool& enable_music, bool& enable_audio);

} // namespace toni
