#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/registry.h"

namespace toni {

class AudioSource;

// The car engine sound's gate, kept by the game (its start_audio): while it points at false,
// every car's engine is silent. Null (the default) leaves the engines always on.
inline const bool* engine_sound_gate = nullptr;

// A car's engine: each frame sets the pitch and volume of the AudioSource on the same object
// (the "engine_loop" clip, looping) from the speed of the car's CarBody, and keeps the loop
// playing. While the gate is closed it holds the source at volume 0 instead.
class CarEngineSound : public Behaviour {
public:
    float low_pitch = 0.8f;   // "low_pitch": at a standstill
    float high_pitch = 2.2f;  // "high_pitch": at the car's top speed
    float idle_volume = 0.3f; // "idle_volume", 0..1: at a standstill
    float full_volume = 1.0f; // "full_volume", 0..1: at the car's top speed

    CarEngineSound() = default;

    static void declare(TypeBuilder<CarEngineSound>& type);

    void update() override;
};

} // namespace toni
