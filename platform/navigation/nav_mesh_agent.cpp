/*
 * Settings live in the component, while path, position and velocity live in the system's crowd and
 * are reached through the agent's id. Enabling registers the component with the world's
 * NavigationSystem and disabling takes it out again. Commands and read-outs pass live() before
 * they touch the crowd; without it they do nothing or fall back to false, zero or the object's own
 * position.
 */
#include "platform/navigation/nav_mesh_agent.h"

#include "platform/core/world.h"
#include "platform/navigation/navigation_system.h"

namespace toni {

// Scene files name the fields as the editor shows them, like the physics components do.
void NavMeshAgent::declare(TypeBuilder<NavMeshAgent>& t) {
    // The strings are the names scene files use, so renaming one breaks saved scenes, while the
    // members can be renamed freely.
    t.field("speed", &NavMeshAgent::speed)
        .field("acceleration", &NavMeshAgent::acceleration)
        .field("angularSpeed", &NavMeshAgent::angular_speed)
        .field("stoppingDistance", &NavMeshAgent::stopping_distance)
        .field("autoBraking", &NavMeshAgent::auto_braking)
        .field("updatePosition", &NavMeshAgent::update_position)
        .field("updateRotation", &NavMeshAgent::update_rotation)
        .field("isStopped", &NavMeshAgent::is_stopped);
}

void NavMeshAgent::on_enable() {
    if (auto* system = world().system<NavigationSystem>()) system->add_agent(*this);
}

void NavMeshAgent::on_disable() {
    if (system_) system_->remove_agent(*this);
}

NavAgentParams NavMeshAgent::params() const {
    NavAgentParams p;
    p.speed = speed;
    p.acceleration = acceleration;
    p.angular_speed = angular_speed;
    p.stopping_distance = stopping_distance;
    p.auto_braking = auto_braking;
    p.update_position = update_position;
    p.update_rotation = update_rotation;
    p.is_stopped = is_stopped;
    return p;
}

// Both tests are needed: while the system has no mesh, system_ is set but id_ is still empty.
bool NavMeshAgent::live() const {
    return system_ && static_cast<bool>(id_);
}

bool NavMeshAgent::set_destination(const Vec3& target) {
    return live() && system_->crowd().set_destination(id_, target);
}

void NavMeshAgent::reset_path() {
    if (live()) system_->crowd().reset_path(id_);
}

bool NavMeshAgent::warp(const Vec3& position) {
    // The crowd goes first, so a failed warp leaves the object where it was.
    if (!live() || !system_->crowd().warp(id_, position)) return false;
    system_->move_object(*this);
    return true;
}

bool NavMeshAgent::path_pending() const {
    return live() && system_->crowd().path_pending(id_);
}
bool NavMeshAgent::has_path() const {
    return live() && system_->crowd().has_path(id_);
}
bool NavMeshAgent::path_partial() const {
    return live() && system_->crowd().path_partial(id_);
}
bool NavMeshAgent::is_on_navmesh() const {
    return live() && system_->crowd().is_on_navmesh(id_);
}

// Zero also comes back when the agent is not live, so it does not prove arrival on its own.
float NavMeshAgent::remaining_distance() const {
    return live() ? system_->crowd().remaining_distance(id_) : 0.0f;
}

Vec3 NavMeshAgent::desired_velocity() const {
    return live() ? system_->crowd().desired_velocity(id_) : Vec3(0.0f);
}

Vec3 NavMeshAgent::velocity() const {
    return live() ? system_->crowd().velocity(id_) : Vec3(0.0f);
}

Vec3 NavMeshAgent::next_position() const {
    return live() ? system_->crowd().position(id_) : object().position();
}

Vec3 NavMeshAgent::path_end() const {
    return live() ? system_->crowd().path_end(id_) : object().position();
}
// When the agent is not live, out is left unwritten.
int NavMeshAgent::path_corners(Vec3* out, int max) const {
    return live() ? system_->crowd().path_corners(id_, out, max) : 0;
}

} // namespace toni
