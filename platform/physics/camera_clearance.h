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
// clear again. Characters (on `fading_mask`) still standing between the camera and the target
// are listed as faded, for the renderer to draw see-through.
class CameraClearance : public Behaviour {
public:
    static constexpr size_t k_max_faded = 4;

    float target_height = 1.4f; // "target_height": metres above the parent's origin, >= 0
    float radius = 0.2f;        // "radius": metres, the camera's clearance from walls, > 0
    float min_distance = 0.8f;  // "min_distance": metres from the target, however close the wall
    float ease_out_seconds = 0.35f; // "ease_out_seconds": time constant of the way back out, > 0
    LayerMask blocking_mask;        // "blocking_mask": what the camera may not look through
    LayerMask fading_mask;          // "fading_mask": who is drawn faded when in the way

    static void declare(TypeBuilder<CameraClearance>& type);

    void start() override;
    void late_update() override;

    // Metres from the target to the camera now, and as the scene wants it.
    float distance() const { return distance_; }
    float wanted_distance() const { return wanted_distance_; }
    // The characters in the way after the last late update (the rest null).
    const std::array<Ref<SceneObject>, k_max_faded>& faded() const { return faded_; }
    bool is_faded(const SceneObject& object) const;

private:
    void find_faded(const Vec3& from, const Vec3& to);

    Vec3 wanted_local_{0.0f}; // the camera's place in its parent, from the scene
    float wanted_distance_ = 0.0f;
    float distance_ = 0.0f;
    std::array<Ref<SceneObject>, k_max_faded> faded_;
};

} // namespace toni
