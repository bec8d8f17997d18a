/*
 * Moves a capsule's position sideways out of the boxes it overlaps and returns the result, leaving
 * the object where it is. Each pass gathers the colliders around the capsule afresh, finds the
 * deepest contact whose normal is nearly level and shifts the position by that depth. It ends when
 * a pass finds none, or after k_passes.
 */
#include "platform/physics/wall_clearance.h"

#include "platform/core/scene_object.h"
#include "platform/physics/capsule_box.h"
#include "platform/physics/collider.h"
#include "platform/physics/queries.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/shape_geometry.h"

#include <cmath>

namespace toni::physics {

namespace {

constexpr int k_passes = 4;             // a corner takes two; boxes side by side one each
constexpr float k_level_normal = 1e-3f; // a contact normal's most upward part for a side

} // namespace

Vec3 clear_of_walls(const World& world, const CapsuleCollider& capsule, Vec3 position,
                    LayerMask mask, std::vector<Collider*>& scratch) {
    const Rigidbody* body = capsule.attached_rigidbody();
    if (!capsule.is_active_and_enabled() || capsule.is_trigger ||
        (body && !body->detect_collisions))
        return position; // nothing in the steps would push it either
    const SceneObject& self = capsule.object();
    const Quat rotation = self.rotation();
    Shape shape = capsule.shape();
    shape.scale = self.lossy_scale();
    const ScaledShape g = scale_shape(shape);
    const Vec3 axis = rotation * Vec3(0.0f, g.half_segment, 0.0f);
    for (int pass = 0; pass < k_passes; ++pass) {
        const Vec3 centre = position + rotation * g.center;
        // This radius reaches the capsule's tips however it is turned: half_segment 0.5 and radius
        // 0.3 give 0.8.
        overlap_sphere(world, centre, g.half_segment + g.radius, mask, scratch,
                       QueryTriggers::ignore);
        Vec3 push(0.0f);
        float deepest = 0.0f;
        for (const Collider* c : scratch) {
            const auto* box = dynamic_cast<const BoxCollider*>(c);
            if (!box || box->attached_rigidbody()) continue;
            const SceneObject& o = box->object();
            Shape box_shape = box->shape();
            box_shape.scale = o.lossy_scale();
            const ScaledShape b = scale_shape(box_shape);
            const Quat turn = o.rotation();
            const Quat to_box = glm::conjugate(turn);
            const Vec3 box_centre = o.position() + turn * b.center;
            // In its own frame the box is axis-aligned about the origin, so only the capsule's two
            // cap centres need turning.
            const auto contact = capsule_box_contact(to_box * (centre - axis - box_centre),
                                                     to_box * (centre + axis - box_centre),
                                                     g.radius, b.half_extents, 0.0f);
            if (!contact || -contact->distance <= deepest) continue;
            const Vec3 normal = turn * contact->normal;
            // Tested before deepest is raised, so that a deep floor contact cannot hide a
            // shallower wall.
            if (std::abs(normal.y) > k_level_normal) continue;
            deepest = -contact->distance;
            push = glm::normalize(Vec3(normal.x, 0.0f, normal.z)) * deepest;
        }
        if (deepest <= 0.0f) break;
        // One push a pass: two flush boxes, each 0.02 deep, would add up to 0.04 if summed.
        position += push;
    }
    return position;
}

} // namespace toni::physics
