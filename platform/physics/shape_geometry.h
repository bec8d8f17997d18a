#pragma once

#include "platform/physics/physics_world.h"

#include <algorithm>
#include <optional>

namespace toni {

// A collider's shape with its object's scale applied, in metres, as the simulation uses it.
struct ScaledShape {
    ShapeKind kind = ShapeKind::box;
    Vec3 center{0.0f};       // in the object's frame
    Vec3 half_extents{0.5f}; // box
    float radius = 0.5f;     // sphere, capsule
    float half_segment = 0;  // capsule: half the distance between the centres of its caps

    bool operator==(const ScaledShape&) const = default;
};

// Negative sizes count as positive; sizes below a tenth of a millimetre are raised to it.
ScaledShape scale_shape(const Shape& shape);

// The functions below work in the shape's frame: its centre at the origin, the axes those of its
// object (a capsule runs along y).

// Distance from the shape's surface to `point`; negative inside, the depth below the surface.
float surface_distance(const ScaledShape& shape, const Vec3& point);

// Half the size of the world box around the shape when its frame is turned by `rotation`.
Vec3 bounds_half_extents(const ScaledShape& shape, const Quat& rotation);

// Squared distance from `point` to a capsule's inner segment, along y from -half to half.
inline float distance2_to_segment(const Vec3& point, float half) {
    const float y = point.y - std::clamp(point.y, -half, half);
    return point.x * point.x + y * y + point.z * point.z;
}

// The tests that raycast_shape() and sweep_sphere_shape() make first on a capsule, with the same
// arithmetic, for callers that reject most candidates before asking for the hit: a ray starting
// inside meets nothing, nor does a sphere of `radius` touching it at the origin.
inline bool capsule_holds(float half_segment, float capsule_radius, const Vec3& point) {
    return distance2_to_segment(point, half_segment) < capsule_radius * capsule_radius;
}
inline bool capsule_touches(float half_segment, float capsule_radius, const Vec3& center,
                            float radius) {
    const float grown = capsule_radius + radius;
    return distance2_to_segment(center, half_segment) <= grown * grown;
}
// Whether `point` lies outside the endless cylinder of `radius` around a capsule's axis: a ray
// straight up or down from there never meets the capsule, nor does a sphere swept so whose
// radius and the capsule's add up to `radius` (ray_capsule() gives up there, with this
// arithmetic).
inline bool beside_axis(const Vec3& point, float radius) {
    return point.x * point.x + point.z * point.z > radius * radius;
}
inline bool capsule_holds(const ScaledShape& capsule, const Vec3& point) {
    return capsule_holds(capsule.half_segment, capsule.radius, point);
}
inline bool capsule_touches(const ScaledShape& capsule, const Vec3& center, float radius) {
    return capsule_touches(capsule.half_segment, capsule.radius, center, radius);
}

// The test that sweep_sphere_shape() makes first on a box (half sizes `half_extents`), with the
// same arithmetic: a sphere of `radius` touching it at the origin meets nothing.
inline bool box_touches(const Vec3& half_extents, const Vec3& center, float radius) {
    const Vec3 gap = center - glm::clamp(center, -half_extents, half_extents);
    return glm::dot(gap, gap) <= radius * radius;
}

struct ShapeHit {
    float distance = 0.0f; // metres along the query (a sweep: how far the sphere's centre moved)
    Vec3 point{0.0f};      // on the shape's surface
    Vec3 normal{0.0f};     // unit, out of the shape at `point`
};

// Where a ray from `origin` along the unit `direction` first meets the shape, within
// max_distance metres. A ray starting inside the shape meets nothing; one starting on its
// surface and going in meets it at 0.
std::optional<ShapeHit> raycast_shape(const ScaledShape& shape, const Vec3& origin,
                                      const Vec3& direction, float max_distance);

// Where a sphere of `radius` (> 0) moving from `origin` along the unit `direction` first touches
// the shape, within max_distance metres: a ray against the shape grown by the radius (a box
// becomes a rounded box). A sphere that touches the shape at the origin meets nothing.
std::optional<ShapeHit> sweep_sphere_shape(const ScaledShape& shape, const Vec3& origin,
                                           float radius, const Vec3& direction, float max_distance);
// Whether sweep_sphere_shape() finds a hit, without working out where.
bool sweep_sphere_meets(const ScaledShape& shape, const Vec3& origin, float radius,
                        const Vec3& direction, float max_distance);

} // namespace toni
