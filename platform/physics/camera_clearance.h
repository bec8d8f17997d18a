#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/layers.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"

#include <array>
#include <cstddef>

namespace toni {

class SceneObject;

// Keeps a camera that rides on an object (a player, a car) in clear sight of it. The camera's
// place in its parent, as the scene gives it, is where it wants to be; each late update a sphere
// is swept from the target point above the parent towards that place against `blocking_mask`
// (the buildings), and the camera stands short of the first wall met. It is pulled in at once,
// so that it never looks from inside a wall, and eases back out in game time once the way is
// clear again. Pulled in closer than `rise_distance`, it also rises (as far as the head room
// above it allows) until it is that far from the target again, and turns down to keep the
// target where the scene framed it: backed against a wall, the player is seen from above as a
// whole figure, not as a back filling the screen. Characters (on `fading_mask`) still standing
// between the camera and the target are listed as faded, for the renderer to draw see-through,
// and so is the parent itself while the camera is still within `fade_distance` of it.
class CameraClearance : public Behaviour {
public:
    static constexpr size_t k_max_faded = 4;

    float target_height = 1.4f; // "target_height": metres above the parent's origin, >= 0
    float radius = 0.2f;        // "radius": metres, the camera's clearance from walls, > 0
    float min_distance = 0.8f;  // "min_distance": metres from the target, however close the wall
                                // (when it cannot rise)
    float ease_out_seconds = 0.35f; // "ease_out_seconds": time constant of the way back out, > 0
    float rise_distance = 3.5f;     // "rise_distance": metres; pulled in closer, it rises, >= 0
    float fade_distance = 1.6f;     // "fade_distance": metres; closer, the parent is drawn faded
    LayerMask blocking_mask;        // "blocking_mask": what the camera may not look through
    LayerMask fading_mask;          // "fading_mask": who is drawn faded when in the way

    static void declare(TypeBuilder<CameraClearance>& type);

    void start() override;
    void late_update() override;

    // Metres from the target to the camera now along the line the scene gives it (before any
    // rise), and as the scene wants it.
    float distance() const { return distance_; }
    // Metres the camera stands above that line now.
    float rise() const { return rise_; }
    float wanted_distance() const { return wanted_distance_; }
    // The characters in the way after the last late update (the rest null).
    const std::array<Ref<SceneObject>, k_max_faded>& faded() const { return faded_; }
    bool is_faded(const SceneObject& object) const;

private:
    void find_faded(const Vec3& from, const Vec3& to);
    void add_faded(SceneObject& someone);

    Vec3 wanted_local_{0.0f};                 // the camera's place in its parent, from the scene
    Quat wanted_local_rotation_ = k_identity; // and its turn there
    float wanted_distance_ = 0.0f;
    float distance_ = 0.0f;
    float rise_ = 0.0f;
    std::array<Ref<SceneObject>, k_max_faded> faded_;
};

} // namespace toni
