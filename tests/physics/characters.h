#pragma once

#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace toni::test {

// A character as the scenes build one: a dynamic body that never turns, a capsule of radius
// 0.4 and height 1.8 standing on the object's pivot, and a reach trigger of radius 1.2 on a
// child object.
inline Rigidbody& add_character(World& world, const Vec3& at) {
    SceneObject& o = world.create_object("character");
    o.set_position(at);
    auto& body = o.add_component<Rigidbody>();
    body.freeze_rotation = true;
    auto& capsule = o.add_component<CapsuleCollider>();
    capsule.radius = 0.4f;
    capsule.height = 1.8f;
    capsule.center = Vec3(0.0f, 0.9f, 0.0f);
    SceneObject& reach = world.create_object("reach");
    reach.set_parent(&o, false);
    auto& sphere = reach.add_component<SphereCollider>();
    sphere.radius = 1.2f;
    sphere.is_trigger = true;
    return body;
}

} // namespace toni::test
