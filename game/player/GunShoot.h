#pragma once

#include "platform/audio/audio_source.h"
#include "platform/core/behaviour.h"
#include "platform/core/layers.h"
#include "platform/core/registry.h"
#include "platform/core/sequence.h"

namespace toni {

// The player's gun, on a mount inside the player's hierarchy. The fire button calls Shoot: at
// most one shot every fireRate seconds, each with the gun's sound, the player's gun attack,
// the target marker for 20 s (over the point where the last shot landed), and two rays from the
// muzzle that set a struck soldier's enemy_health to -1 (the soldier dies at its next contact with
// the player).
class GunShoot : public Behaviour {
public:
    float fireRate = 0.25f;            // seconds, the least time between two shots
    Ref<SceneObject> gunEnd;           // the muzzle: origin and forward of the rays
    Ref<AudioSource> gunAudio;         // the gun's sound on this object, taken on the start hook
    float nextFire = 0;                // game time (seconds) from which the next shot may go
    Ref<SceneObject> target_canvas_ui; // the target marker
    LayerMask beatable_mask;           // what the rays meet

    static constexpr float k_range = 15.0f;           // world units, both rays
    static constexpr float k_second_ray_shift = 0.5f; // world units off the first, along world -x
    static constexpr float k_marker_seconds = 20.0f;

    static void declare(TypeBuilder<GunShoot>& t);

    void start() override;
    void late_update() override; // keeps the marker over where the last shot landed

    void Shoot();
    // The two rays; true when a soldier was struck.
    bool Can_See_target();

private:
    bool landed_ = false; // a shot has landed since the start
    Vec3 landed_at_{0.0f};

    Sequence shot();
    Sequence marker_timer();
};

} // namespace toni
