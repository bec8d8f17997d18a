#pragma once

#include <string_view>

namespace toni {

class AudioSource;
class SceneObject;

// Plays the clip `clip` once on `object`, from a source of the object's own for that clip: the
// first cue adds it (spatial when `spatial`, so heard from where the object stands), later cues
// restart it. Goes through the world's sound like any source, so the sound switch holds it.
// Returns the source, or nullptr for an inactive object (nothing plays there).
AudioSource* play_cue(SceneObject& object, std::string_view clip, bool spatial = true,
                      float volume = 1.0f);
// The cue's source on `object`, added now if it has none, so that the first cue played in
// steady play allocates nothing.
AudioSource& cue_source(SceneObject& object, std::string_view clip);

} // namespace toni
