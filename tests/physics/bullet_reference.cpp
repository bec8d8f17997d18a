/*
 * Answers ray and sphere-sweep queries against a single shape by calling Bullet directly, giving
 * the exact geometry code something to be compared with. Each query first rejects a start that
 * overlaps the shape, using surface_distance, then builds a temporary Bullet shape and collision
 * object, runs Bullet's single-object test and turns the hit fraction back into a distance.
 * Nothing is kept between calls.
 */
#include "tests/physics/bullet_reference.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <memory>

namespace toni::test {

namespace {

btVector3 to_bt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
Vec3 from_bt(const btVector3& v) {
    return Vec3(v.x(), v.y(), v.z());
}
btTransform to_bt(const Pose& p) {
    // Bullet's quaternion constructor takes x, y, z, w, with w last.
    return btTransform(btQuaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w),
                       to_bt(p.position));
}

std::unique_ptr<btConvexShape> make_shape(const ScaledShape& g) {
    switch (g.kind) {
    case ShapeKind::box:
        return std::make_unique<btBoxShape>(to_bt(g.half_extents));
    case ShapeKind::sphere:
        return std::make_unique<btSphereShape>(g.radius);
    case ShapeKind::capsule:
        break;
    }
    // Bullet's capsule height is the distance between the cap centres, not the full length: radius
    // 0.4 and half_segment 0.5 give height 1.0 and a capsule 1.8 long.
    return std::make_unique<btCapsuleShape>(g.radius, 2.0f * g.half_segment);
}

float distance_from(const ScaledShape& shape, const Pose& frame, const Vec3& point) {
    // The conjugate of a unit quaternion is its inverse, so this brings the point into the shape's
    // own axes.
    return surface_distance(shape, glm::conjugate(frame.rotation) * (point - frame.position));
}

// The ray's old reach past its maximum, and how far past it a hit still counted.
constexpr float k_ray_slack = 1e-3f;
constexpr float k_end_slack = 1e-5f;

} // namespace

std::optional<ShapeHit> bullet_raycast(const ScaledShape& shape, const Pose& frame,
                                       const Vec3& origin, const Vec3& direction,
                                       float max_distance) {
    // Strictly below zero: a ray starting exactly on the surface is still cast.
    if (distance_from(shape, frame, origin) < 0.0f) return std::nullopt;
    const Vec3 dir = glm::normalize(direction);
    const float reach = max_distance + k_ray_slack;
    const btVector3 from = to_bt(origin), to = to_bt(origin + dir * reach);
    // The collision object keeps only a raw pointer to the shape, so bt_shape must outlive it.
    const auto bt_shape = make_shape(shape);
    btCollisionObject object;
    object.setCollisionShape(bt_shape.get());
    object.setWorldTransform(to_bt(frame));
    btCollisionWorld::ClosestRayResultCallback result(from, to);
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), to), &object,
                                    bt_shape.get(), object.getWorldTransform(), result);
    if (!result.hasHit()) return std::nullopt;
    // The fraction is of the lengthened ray, hence reach and not max_distance. With a maximum of
    // 10 the ray runs to 10.001; a hit at 10.000005 is reported as 10, one at 10.0005 is dropped.
    const float distance = result.m_closestHitFraction * reach;
    if (distance > max_distance + k_end_slack) return std::nullopt;
    ShapeHit hit;
    hit.distance = std::min(distance, max_distance);
    hit.point = origin + dir * hit.distance;
    hit.normal = glm::normalize(from_bt(result.m_hitNormalWorld));
    return hit;
}

std::optional<ShapeHit> bullet_sphere_cast(const ScaledShape& shape, const Pose& frame,
                                           const Vec3& origin, float radius, const Vec3& direction,
                                           float max_distance) {
    // Measured from the sphere's centre, so a distance equal to the radius is already touching and
    // counts as no hit.
    if (distance_from(shape, frame, origin) <= radius) return std::nullopt;
    const Vec3 dir = glm::normalize(direction);
    const auto bt_shape = make_shape(shape);
    btCollisionObject object;
    object.setCollisionShape(bt_shape.get());
    object.setWorldTransform(to_bt(frame));
    btSphereShape sphere(radius);
    const btTransform from(btQuaternion::getIdentity(), to_bt(origin));
    const btTransform to(btQuaternion::getIdentity(), to_bt(origin + dir * max_distance));
    btCollisionWorld::ClosestConvexResultCallback result(from.getOrigin(), to.getOrigin());
    btCollisionWorld::objectQuerySingle(&sphere, from, to, &object, bt_shape.get(),
                                        object.getWorldTransform(), result, 0.0f);
    if (!result.hasHit()) return std::nullopt;
    ShapeHit hit;
    // This sweep is not lengthened, so the fraction applies to max_distance itself.
    hit.distance = result.m_closestHitFraction * max_distance;
    hit.point = from_bt(result.m_hitPointWorld);
    hit.normal = glm::normalize(from_bt(result.m_hitNormalWorld));
    return hit;
}

float bullet_box_margin(const ScaledShape& box) {
    // Read from a box built just as make_shape builds it, so it is the margin the sweeps above
    // work with.
    return btBoxShape(to_bt(box.half_extents)).getMargin();
}

} // namespace toni::test
