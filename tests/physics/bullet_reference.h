#pragma once

#include "platform/physics/shape_geometry.h"

#include <optional>

namespace toni::test {

// The queries as the physics world answered them when Bullet's own narrowphase did the shape
// tests: the reference the exact tests are held to. One shape, built as the world builds it,
// with its centre and axes at `frame`, under the same rules (a ray starting inside it, or a
// sphere touching it at the start, meets nothing; a ray's hit right at its maximum distance
// counts). Hits are in world space.
std::optional<ShapeHit> bullet_raycast(const ScaledShape& shape, const Pose& frame,
                                       const Vec3& origin, const Vec3& direction,
                                       float max_distance);
std::optional<ShapeHit> bullet_sphere_cast(const ScaledShape& shape, const Pose& frame,
                                           const Vec3& origin, float radius, const Vec3& direction,
                                           float max_distance);

// The margin by which Bullet rounds a box's edges and corners when it sweeps against it.
float bullet_box_margin(const ScaledShape& box);

} // namespace toni::test
