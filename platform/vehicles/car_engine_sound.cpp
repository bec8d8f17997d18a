/*
 * Turns the car's forward speed, as a share of its top speed, into the engine loop's pitch and
 * volume, and starts the loop whenever the source is not playing.
 */
#include "platform/vehicles/car_engine_sound.h"

#include "platform/audio/audio_source.h"
#include "platform/core/scene_object.h"
#include "platform/vehicles/car_body.h"

#include <algorithm>
#include <cmath>

namespace toni {

void CarEngineSound::declare(TypeBuilder<CarEngineSound>& type) {
    type.field("low_pitch", &CarEngineSound::low_pitch)
        .field("high_pitch", &CarEngineSound::high_pitch)
        .field("idle_volume", &CarEngineSound::idle_volume)
        .field("full_volume", &CarEngineSound::full_volume);
}

void CarEngineSound::update() {
    AudioSource* source = object().get_component<AudioSource>();
    if (!source) return;
    if (engine_sound_gate && !*engine_sound_gate) {
        // Held silent rather than left alone: a running engine would keep its last volume.
        source->set_volume(0.0f);
        return;
    }
    const CarBody* car = object().get_component<CarBody>();
    // The floor of 1 keeps the division below away from a zero top speed.
    const float top = car ? std::max(car->top_speed, 1.0f) : 1.0f;
    // Reversing counts like driving forward. At -5 m/s with a top speed of 25 the share is 0.2, so
    // the default pitch becomes 1.08 and the volume 0.44.
    const float share = car ? std::clamp(std::abs(car->forward_speed()) / top, 0.0f, 1.0f) : 0.0f;
    source->set_pitch(low_pitch + (high_pitch - low_pitch) * share);
    source->set_volume(idle_volume + (full_volume - idle_volume) * share);
    if (!source->is_playing()) {
        source->set_loop(true);
        source->play();
    }
}

} // namespace toni
