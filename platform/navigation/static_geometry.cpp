/*
 * Walks the objects of a world and turns each enabled, non-trigger collider without an enabled
 * body at or above it into an oriented box for the navmesh. Each shape is scaled by its object's
 * lossy scale, reduced to half extents and placed by the object's position and rotation.
 * Alongside, the world-aligned bound of the boxes so far grows, and a collider that makes it fail
 * nav_grid_problem() ends the gathering with a SceneError.
 */
#include "platform/navigation/static_geometry.h"

#include "platform/core/scene_file.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/shape_geometry.h"

#include <glm/gtc/quaternion.hpp>

#include <limits>
#include <string>

namespace toni {

namespace {

// A disabled body does not end the search: one further up the parent chain still counts.
bool has_body(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->parent()) {
        const Rigidbody* body = o->get_component<Rigidbody>();
        if (body && body->is_active_and_enabled()) return true;
    }
    return false;
}

Vec3 half_extents(const ScaledShape& s) {
    switch (s.kind) {
    case ShapeKind::box:
        return s.half_extents;
    case ShapeKind::sphere:
        return Vec3(s.radius);
    case ShapeKind::capsule:
        // The capsule runs along its local y axis: radius 0.5 and half segment 1 give (0.5, 1.5,
        // 0.5).
        return Vec3(s.radius, s.radius + s.half_segment, s.radius);
    }
    return s.half_extents;
}

std::string object_path(const SceneObject& o) {
    std::string path = o.name();
    for (const SceneObject* p = o.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

} // namespace

void gather_static_colliders(World& world, NavGeometry& out) {
    const NavMeshSettings settings;
    // Inverted limits, so that the first box sets both corners.
    Vec3 low(std::numeric_limits<float>::max()), high(std::numeric_limits<float>::lowest());
    for (SceneObject* object : world.all_objects()) {
        if (!object->active_in_hierarchy()) continue;
        for (Collider* c : object->get_components<Collider>()) {
            if (!c->enabled() || c->is_trigger || has_body(*object)) continue;
            Shape shape = c->shape();
            shape.scale = object->lossy_scale();
            const ScaledShape scaled = scale_shape(shape);
            const Quat rotation = object->rotation();
            const NavBox box{object->position() + rotation * scaled.center, half_extents(scaled),
                             rotation};
            // The grid covers every collider: refuse one that would make it too big to build.
            const glm::mat3 turn = glm::mat3_cast(rotation);
            // The columns of the matrix are the box's own axes in world space. Half extents (2, 1,
            // 1) turned 90 degrees about y reach (1, 1, 2).
            const Vec3 reach = glm::abs(turn[0]) * box.half_extents.x +
                               glm::abs(turn[1]) * box.half_extents.y +
                               glm::abs(turn[2]) * box.half_extents.z;
            low = glm::min(low, box.center - reach);
            high = glm::max(high, box.center + reach);
            // Tested on the bound that already includes this collider and before its box is added,
            // so the error names the one that went too far.
            if (const std::string problem =
                    nav_grid_problem(low, high, settings.cell_size, settings.cell_height);
                !problem.empty())
                throw SceneError("scene '" + world.scene_name() + "': the collider on object '" +
                                 object_path(*object) + "' makes the navmesh " + problem);
            out.add_box(box);
        }
    }
}

} // namespace toni
