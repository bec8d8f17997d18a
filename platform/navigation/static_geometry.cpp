#include "platform/navigation/static_geometry.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/shape_geometry.h"

namespace toni {

namespace {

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
        return Vec3(s.radius, s.radius + s.half_segment, s.radius);
    }
    return s.half_extents;
}

} // namespace

void gather_static_colliders(World& world, NavGeometry& out) {
    for (SceneObject* object : world.all_objects()) {
        if (!object->active_in_hierarchy()) continue;
        for (Collider* c : object->get_components<Collider>()) {
            if (!c->enabled() || c->is_trigger || has_body(*object)) continue;
            Shape shape = c->shape();
            shape.scale = object->lossy_scale();
            const ScaledShape scaled = scale_shape(shape);
            const Quat rotation = object->rotation();
            out.add_box(
                {object->position() + rotation * scaled.center, half_extents(scaled), rotation});
        }
    }
}

} // namespace toni
