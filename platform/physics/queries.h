#pragma once

#include "platform/core/layers.h"
#include "platform/core/math.h"
#include "platform/physics/physics_world.h"

#include <optional>
#include <vector>

namespace toni {

class Collider;
class World;

// What game code asks of the world's physics. A world without a PhysicsSystem has nothing to hit.
namespace physics {

struct Hit {
    Collider* collider = nullptr;
    Vec3 point{0.0f};      // world
    Vec3 normal{0.0f};     // world, unit
    float distance = 0.0f; // metres along the query
};

// The nearest collider on `mask` along the ray, within max_distance metres (a hit at exactly
// max_distance counts). Colliders containing the origin are not hit; only the direction of
// `direction` matters; triggers are hit unless the query or the world's setting says otherwise.
std::optional<Hit> raycast(const World& world, const Vec3& origin, const Vec3& direction,
                           float max_distance, LayerMask mask = LayerMask::default_query(),
                           QueryTriggers triggers = QueryTriggers::use_global);

// Every collider on `mask` touching or inside the sphere, in creation order, into `out`.
void overlap_sphere(const World& world, const Vec3& center, float radius, LayerMask mask,
                    std::vector<Collider*>& out,
                    QueryTriggers triggers = QueryTriggers::use_global);

// The first collider met by a sphere swept from `origin` along `direction` for up to
// max_distance metres; colliders it touches at the origin are not hit.
std::optional<Hit> sphere_cast(const World& world, const Vec3& origin, float radius,
                               const Vec3& direction, float max_distance,
                               LayerMask mask = LayerMask::default_query(),
                               QueryTriggers triggers = QueryTriggers::use_global);

// Whether sphere_cast() would hit anything (cheaper: it stops at the first collider met).
bool sphere_cast_meets(const World& world, const Vec3& origin, float radius, const Vec3& direction,
                       float max_distance, LayerMask mask = LayerMask::default_query(),
                       QueryTriggers triggers = QueryTriggers::use_global);

} // namespace physics
} // namespace toni
