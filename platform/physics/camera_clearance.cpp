#include "platform/physics/camera_clearance.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/queries.h"

#include <algorithm>
#include <cmath>

namespace toni {

void CameraClearance::declare(TypeBuilder<CameraClearance>& type) {
    type.field("target_height", &CameraClearance::target_height)
        .field("radius", &CameraClearance::radius)
        .field("min_distance", &CameraClearance::min_distance)
        .field("ease_out_seconds", &CameraClearance::ease_out_seconds)
        .field("blocking_mask", &CameraClearance::blocking_mask)
        .field("fading_mask", &CameraClearance::fading_mask);
}

void CameraClearance::start() {
    wanted_local_ = object().local_position();
    wanted_distance_ = glm::length(wanted_local_ - Vec3(0.0f, target_height, 0.0f));
    distance_ = wanted_distance_;
}

void CameraClearance::late_update() {
    const SceneObject* parent = object().parent();
    if (!parent || wanted_distance_ < 1e-4f) return;
    const Vec3 target = parent->position() + Vec3(0.0f, target_height, 0.0f);
    const Vec3 wanted = parent->transform_point(wanted_local_);
    const Vec3 away = wanted - target;
    const float reach = glm::length(away);
    if (reach < 1e-4f) return;
    const Vec3 direction = away / reach;

    // The sweep misses a wall it already touches at the target (the player's back to it):
    // the ray along its middle meets that one.
    float clear = reach;
    if (const auto hit = physics::sphere_cast(world(), target, radius, direction, reach,
                                              blocking_mask, QueryTriggers::ignore))
        clear = std::min(clear, hit->distance);
    if (const auto hit = physics::raycast(world(), target, direction, reach, blocking_mask,
                                          QueryTriggers::ignore))
        clear = std::min(clear, std::max(hit->distance - radius, 0.0f));
    const float allowed = std::max(clear, std::min(min_distance, reach));
    if (allowed < distance_) {
        distance_ = allowed;
    } else {
        const float dt = world().delta_time();
        const float k = ease_out_seconds > 0 ? 1.0f - std::exp(-dt / ease_out_seconds) : 1.0f;
        distance_ += (allowed - distance_) * k;
    }
    const Vec3 at = target + direction * distance_;
    object().set_position(at);
    faded_.fill(Ref<SceneObject>());
    if (fading_mask.empty()) return;
    // Whoever covers the chest or the hips.
    find_faded(at, target);
    find_faded(at, parent->position() + Vec3(0.0f, 0.5f, 0.0f));
}

void CameraClearance::find_faded(const Vec3& from, const Vec3& to) {
    Vec3 start = from;
    float left = glm::length(to - from);
    if (left < 1e-4f) return;
    const Vec3 direction = (to - from) / left;
    // Each sweep starts where the last one met someone: the one touched there is not met again.
    while (left > 0.0f) {
        const auto hit = physics::sphere_cast(world(), start, radius, direction, left, fading_mask,
                                              QueryTriggers::ignore);
        if (!hit) return;
        SceneObject& someone = hit->collider->object();
        if (!is_faded(someone)) {
            auto free = std::find_if(faded_.begin(), faded_.end(),
                                     [](const Ref<SceneObject>& r) { return !r; });
            if (free == faded_.end()) return;
            *free = &someone;
        }
        const float step = std::max(hit->distance, 0.05f);
        start += direction * step;
        left -= step;
    }
}

bool CameraClearance::is_faded(const SceneObject& object) const {
    return std::any_of(faded_.begin(), faded_.end(),
                       [&](const Ref<SceneObject>& r) { return r.get() == &object; });
}

} // namespace toni
