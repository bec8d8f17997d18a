/*
 * Puts a collider into the world's PhysicsSystem on enable, takes it out on disable, and gives
 * each shape's fields their names for the type registry.
 */
#include "platform/physics/collider.h"

#include "platform/core/world.h"
#include "platform/physics/physics_system.h"

namespace toni {

void Collider::on_enable() {
    if (auto* system = world().system<PhysicsSystem>()) system->add(*this);
}

void Collider::on_disable() {
    // Null until the collider has been taken in, so one enabled in a world with no PhysicsSystem
    // has nothing to leave.
    if (system_) system_->remove(*this);
}

void BoxCollider::declare(TypeBuilder<BoxCollider>& t) {
    declare_common(t);
    t.field("size", &BoxCollider::size);
}

void SphereCollider::declare(TypeBuilder<SphereCollider>& t) {
    declare_common(t);
    t.field("radius", &SphereCollider::radius);
}

void CapsuleCollider::declare(TypeBuilder<CapsuleCollider>& t) {
    declare_common(t);
    t.field("radius", &CapsuleCollider::radius);
    t.field("height", &CapsuleCollider::height);
}

} // namespace toni
