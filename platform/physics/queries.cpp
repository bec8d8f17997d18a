/*
 * Forwards each free-function query to the simulation of the world's PhysicsSystem, looked up anew
 * on every call, and turns the collider ids in its answers into Collider pointers, keeping no
 * state of its own.
 */
#include "platform/physics/queries.h"

#include "platform/core/world.h"
#include "platform/physics/physics_system.h"

namespace toni::physics {

namespace {
// A miss stays empty; for a hit only the collider is translated, while point, normal and distance
// pass through unchanged.
std::optional<Hit> to_hit(const PhysicsSystem& system, const std::optional<RayHit>& hit) {
    if (!hit) return std::nullopt;
    return Hit{system.collider(hit->collider), hit->point, hit->normal, hit->distance};
}
} // namespace

std::optional<Hit> raycast(const World& world, const Vec3& origin, const Vec3& direction,
                           float max_distance, LayerMask mask, QueryTriggers triggers) {
    const auto* system = world.system<PhysicsSystem>();
    // Must come before the call below, which dereferences the system.
    if (!system) return std::nullopt;
    return to_hit(*system,
                  system->simulation().raycast(origin, direction, max_distance, mask, triggers));
}

void overlap_sphere(const World& world, const Vec3& center, float radius, LayerMask mask,
                    std::vector<Collider*>& out, QueryTriggers triggers) {
    // Cleared before the lookup, so that without a system the caller gets an empty list, not the
    // results of an earlier query.
    out.clear();
    if (const auto* system = world.system<PhysicsSystem>())
        system->overlap_sphere(center, radius, mask, out, triggers);
}

std::optional<Hit> sphere_cast(const World& world, const Vec3& origin, float radius,
                               const Vec3& direction, float max_distance, LayerMask mask,
                               QueryTriggers triggers) {
    const auto* system = world.system<PhysicsSystem>();
    if (!system) return std::nullopt;
    return to_hit(*system, system->simulation().sphere_cast(origin, radius, direction, max_distance,
                                                            mask, triggers));
}

bool sphere_cast_meets(const World& world, const Vec3& origin, float radius, const Vec3& direction,
                       float max_distance, LayerMask mask, QueryTriggers triggers) {
    const auto* system = world.system<PhysicsSystem>();
    // The && keeps a null system from being dereferenced and yields false, matching the empty
    // result of sphere_cast(); a plain bool needs no to_hit().
    return system && system->simulation().sphere_cast_meets(origin, radius, direction, max_distance,
                                                            mask, triggers);
}

} // namespace toni::physics
