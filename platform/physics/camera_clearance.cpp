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
        .field("rise_distance", &CameraClearance::rise_distance)
        .field("fade_distance", &CameraClearance::fade_distance)
        .field("blocking_mask", &CameraClearance::blocking_mask)
        .field("fading_mask", &CameraClearance::fading_mask);
}

void CameraClearance::start() {
    wanted_local_ = object().local_position();
    wanted_local_rotation_ = object().local_rotation();
    wanted_distance_ = glm::length(wanted_local_ - Vec3(0.0f, target_height, 0.0f));
    distance_ = wanted_distance_;
}

void CameraClearance::late_update() {
    SceneObject* parent = object().parent();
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
    const float allowed = clear;
    if (allowed < distance_) {
        distance_ = allowed;
    } else {
        const float dt = world().delta_time();
        const float k = ease_out_seconds > 0 ? 1.0f - std::exp(-dt / ease_out_seconds) : 1.0f;
        distance_ += (allowed - distance_) * k;
    }
    const Vec3 on_line = target + direction * distance_;
    rise_ = 0.0f;
    if (distance_ < rise_distance) {
        // Straight up from the line until the camera is rise_distance from the target again:
        // |direction * d + up * h| = rise_distance.
        const float d = distance_, up = direction.y;
        rise_ = -d * up +
                std::sqrt(std::max(d * d * up * up - d * d + rise_distance * rise_distance, 0.0f));
        if (const auto hit = physics::sphere_cast(world(), on_line, radius, Vec3(0, 1, 0), rise_,
                                                  blocking_mask, QueryTriggers::ignore))
            rise_ = std::max(hit->distance, 0.0f);
    }
    Vec3 at = on_line + Vec3(0.0f, rise_, 0.0f);
    if (glm::length(at - target) < std::min(min_distance, reach)) {
        // No head room either: back along the line to the least distance, wall or not.
        rise_ = 0.0f;
        at = target + direction * std::min(min_distance, reach);
    }
    object().set_position(at);
    // Raised, it turns down by the angle between the line and its new sight of the target, so
    // the target stays where the scene framed it; the turn is about a level axis (no roll).
    Quat turn = parent->rotation() * wanted_local_rotation_;
    const Vec3 sight = target - at;
    const Vec3 axis = glm::cross(-direction, sight);
    const float axis_length = glm::length(axis);
    if (rise_ > 1e-4f && axis_length > 1e-6f)
        turn = glm::angleAxis(std::atan2(axis_length, glm::dot(-direction, sight)),
                              axis / axis_length) *
               turn;
    object().set_rotation(turn);
    faded_.fill(Ref<SceneObject>());
    // Too close to read even so (no head room): the parent itself is drawn see-through.
    if (glm::length(sight) < fade_distance) add_faded(*parent);
    if (fading_mask.empty()) return;
    // Whoever covers the chest or the hips.
    find_faded(at, target);
    find_faded(at, parent->position() + Vec3(0.0f, 0.5f, 0.0f));
}

void CameraClearance::add_faded(SceneObject& someone) {
    if (is_faded(someone)) return;
    auto free =
        std::find_if(faded_.begin(), faded_.end(), [](const Ref<SceneObject>& r) { return !r; });
    if (free != faded_.end()) *free = &someone;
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
            if (faded_.back()) return; // no room for more
            add_faded(someone);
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
