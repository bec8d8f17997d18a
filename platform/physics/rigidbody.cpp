/*
 * Keeps a body's speeds in one of two places: in the simulation under id_ while system_ is set, in
 * the component's own fields otherwise. The getters and setters choose between them on each call,
 * so callers need not know which one holds. Enabling hands the body to the world's PhysicsSystem
 * and disabling takes it out.
 */
#include "platform/physics/rigidbody.h"

#include "platform/core/world.h"
#include "platform/physics/physics_system.h"

namespace toni {

void Rigidbody::declare(TypeBuilder<Rigidbody>& t) {
    t.field("isKinematic", &Rigidbody::is_kinematic);
    t.field("mass", &Rigidbody::mass);
    t.field("useGravity", &Rigidbody::use_gravity);
    t.field("freezeRotation", &Rigidbody::freeze_rotation);
    // A copy of a simulated body starts at the speeds it has now.
    t.carry([](Rigidbody& to, const Rigidbody& from) {
        // Read through the getter: set_velocity() leaves from's own field alone while it is in a
        // system.
        to.velocity_ = from.velocity();
        to.angular_velocity_ = from.angular_velocity();
    });
    t.field("detectCollisions", &Rigidbody::detect_collisions);
}

Vec3 Rigidbody::velocity() const {
    return system_ ? system_->simulation().velocity(id_) : velocity_;
}

void Rigidbody::set_velocity(const Vec3& velocity) {
    if (system_)
        system_->simulation().set_velocity(id_, velocity);
    else
        velocity_ = velocity;
}

Vec3 Rigidbody::angular_velocity() const {
    return system_ ? system_->simulation().angular_velocity(id_) : angular_velocity_;
}

void Rigidbody::set_angular_velocity(const Vec3& velocity) {
    if (system_)
        system_->simulation().set_angular_velocity(id_, velocity);
    else
        angular_velocity_ = velocity;
}

void Rigidbody::add_force(const Vec3& force) {
    if (system_) system_->simulation().add_force(id_, force);
}

void Rigidbody::on_enable() {
    // In a world without a PhysicsSystem nothing is added.
    if (auto* system = world().system<PhysicsSystem>()) system->add(*this);
}

void Rigidbody::on_disable() {
    if (system_) system_->remove(*this);
}

} // namespace toni
