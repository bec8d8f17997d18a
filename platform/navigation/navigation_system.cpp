#include "platform/navigation/navigation_system.h"

#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/workers.h"
#include "platform/core/world.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/static_geometry.h"

#include <atomic>
#include <cmath>

namespace toni {

namespace {

Quat yaw_rotation(float yaw) {
    return glm::angleAxis(yaw, Vec3(0, 1, 0));
}

// Agents per chunk of the bulk loops around the crowd's update: a hundred instructions or so
// each.
constexpr std::size_t k_agent_grain = 1024;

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
    for (const auto& c : agent.object().components())
        if (auto* other = dynamic_cast<NavMeshAgent*>(c.get());
            other && other != &agent && other->system_ == this)
            agent.shares_object_ = true;
    if (agent.shares_object_) ++sharing_agents_;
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
    if (agent.shares_object_) --sharing_agents_;
    agent.shares_object_ = false;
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
    const Vec3 now = object.position();
    if (agent.update_position && crowd_->is_on_navmesh(agent.id_)) {
        const Vec3 p = crowd_->position(agent.id_);
        if (p != now) {
            object.set_position(p);
            // Below a parent the position read back is rounded through its transform.
            agent.written_position_ = object.parent() ? object.position() : p;
            return;
        }
    }
    agent.written_position_ = now;
}

void NavigationSystem::navigation_phase(double dt) {
    if (!crowd_) return;
    // Each agent reads its own object and writes its own crowd member: in bulk.
    std::atomic<bool> parented{false};
    parallel_for(agents_.size(), k_agent_grain, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            NavMeshAgent* a = agents_[i];
            if (a->object().parent()) parented.store(true, std::memory_order_relaxed);
            crowd_->set_params(a->id_, a->params());
            // Moved by physics, root motion or code since the agent last put it down.
            const Vec3 p = a->object().position();
            if (a->update_position && p != a->written_position_) crowd_->set_position(a->id_, p);
        }
    });
    crowd_->update(dt);
    const auto follow = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            NavMeshAgent* a = agents_[i];
            move_object(*a);
            if (a->update_rotation && crowd_->velocity(a->id_) != Vec3(0.0f)) {
                a->object().set_rotation(yaw_rotation(crowd_->facing_yaw(a->id_)));
            }
        }
    };
    // Objects follow their agents in bulk too, unless two agents move the same object or an
    // agent's object may hang below another's: then the list's order decides what each sees.
    if (sharing_agents_ == 0 && !parented.load(std::memory_order_relaxed))
        parallel_for(agents_.size(), k_agent_grain, follow);
    else
        follow(0, agents_.size());
}

void register_navigation_types() {
    Registry::shared().add<NavMeshAgent>("NavMeshAgent");
}

} // namespace toni
