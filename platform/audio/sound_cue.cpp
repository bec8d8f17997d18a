/*
 * Gives an object one reusable source per clip name and restarts it for each cue, so repeated cues
 * don't pile up components.
 */
#include "platform/audio/sound_cue.h"

#include "platform/audio/audio_source.h"
#include "platform/core/scene_object.h"

namespace toni {

AudioSource& cue_source(SceneObject& object, std::string_view clip) {
    AudioSource* source = nullptr;
    for (const auto& c : object.components()) {
        auto* s = dynamic_cast<AudioSource*>(c.get());
        if (s && s->clip_name() == clip) {
            source = s;
            break;
        }
    }
    if (!source) {
        source = &object.add_component<AudioSource>();
        source->set_play_on_awake(false);
        source->set_clip(clip);
    }
    return *source;
}

AudioSource* play_cue(SceneObject& object, std::string_view clip, bool spatial, float volume) {
    // Checked before cue_source(), so a refused cue adds no component.
    if (!object.active_in_hierarchy() || object.pending_destroy()) return nullptr;
    AudioSource* source = &cue_source(object, clip);
    // Set on every cue, because the source may still hold an earlier cue's values.
    source->set_spatial(spatial);
    source->set_volume(volume);
    source->play();
    return source;
}

} // namespace toni
