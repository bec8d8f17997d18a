#include "platform/navigation/navigation_system.h"

#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/static_geometry.h"

#include <cmath>

namespace toni {

namespace {

Quat yaw_rotation(float yaw) {
    return glm::angleAxis(yaw, Vec3(0, 1, 0));
}

float yaw_of(const Quat& rotation) {
    const Vec3 f = forward_of(rotation);
    return std::atan2(f.x, f.z);
}

} // namespace

NavigationSystem::NavigationSystem(const NavMeshSettings& settings)
    : settings_(settings), source_(gather_static_colliders) {}

NavigationSystem::~NavigationSystem() {
    for (NavMeshAgent* a : agents_) {
        a->system_ = nullptr;
        a->id_ = {};
        a->slot_ = -1;
    }
}

bool NavigationSystem::build(const NavGeometry& geometry) {
    clear();
    mesh_ = NavMesh::build(geometry, settings_);
    if (!mesh_) return false;
    crowd_ = std::make_unique<NavCrowd>(*mesh_);
    for (NavMeshAgent* a : agents_) join(*a);
    return true;
}

void NavigationSystem::clear() {
    for (NavMeshAgent* a : agents_) a->id_ = {};
    crowd_.reset();
    mesh_.reset();
}

void NavigationSystem::on_scene_loaded() {
    clear();
    if (!source_) return;
    NavGeometry geometry;
    source_(world(), geometry);
    if (!geometry.empty()) build(geometry);
}

void NavigationSystem::on_scene_unloaded() {
    clear();
}

void NavigationSystem::add_agent(NavMeshAgent& agent) {
    agent.system_ = this;
    agent.slot_ = static_cast<int>(agents_.size());
    agents_.push_back(&agent);
    if (crowd_) join(agent);
}

void NavigationSystem::remove_agent(NavMeshAgent& agent) {
    if (agent.id_) crowd_->remove_agent(agent.id_);
    NavMeshAgent* last = agents_.back();
    agents_[static_cast<std::size_t>(agent.slot_)] = last;
    last->slot_ = agent.slot_;
    agents_.pop_back();
    agent.system_ = nullptr;
    agent.id_ = {};
    agent.slot_ = -1;
}

void NavigationSystem::join(NavMeshAgent& agent) {
    SceneObject& object = agent.object();
    agent.id_ = crowd_->add_agent(object.position(), agent.params());
    crowd_->set_facing_yaw(agent.id_, yaw_of(object.rotation()));
    move_object(agent);
}

void NavigationSystem::move_object(NavMeshAgent& agent) {
    SceneObject& object = agent.object();
    if (agent.update_position && crowd_->is_on_navmesh(agent.id_)) {
        const Vec3 p = crowd_->position(agent.id_);
        if (p != object.position()) object.set_position(p);
    }
    agent.written_position_ = object.position();
}

void NavigationSystem::navigation_phase(double dt) {
    if (!crowd_) return;
    for (NavMeshAgent* a : agents_) {
        crowd_->set_params(a->id_, a->params());
        // Moved by physics, root motion or code since the agent last put it down.
        const Vec3 p = a->object().position();
        if (a->update_position && p != a->written_position_) crowd_->set_position(a->id_, p);
    }
    crowd_->update(dt);
    for (NavMeshAgent* a : agents_) {
        move_object(*a);
        if (a->update_rotation && crowd_->velocity(a->id_) != Vec3(0.0f)) {
            a->object().set_rotation(yaw_rotation(crowd_->facing_yaw(a->id_)));
        }
    }
}

void register_navigation_types() {
    Registry::shared().add<NavMeshAgent>("NavMeshAgent");
}

} // namespace toni
