#pragma once

#include "platform/core/system.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/planned_queries.h"

#include <vector>

namespace toni {

class Behaviour;
class Collider;
class Rigidbody;
class SceneObject;

// The world's physics: the simulation of every enabled Collider and Rigidbody. Each fixed step
// takes what code changed (fields, objects moved), simulates, moves the objects of dynamic
// bodies, and then hands the step's trigger and collision events to the behaviours concerned.
class PhysicsSystem : public System {
public:
    PhysicsSystem();
    ~PhysicsSystem() override;

    PhysicsWorld& simulation() { return physics_; }
    const PhysicsWorld& simulation() const { return physics_; }
    // The component behind a simulation collider; nullptr when it is gone.
    Collider* collider(ColliderId id) const;
    // PhysicsWorld::overlap_sphere() with components for results.
    void overlap_sphere(const Vec3& center, float radius, LayerMask mask,
                        std::vector<Collider*>& out, QueryTriggers triggers) const;

    // A simulation hit as the component-level hit queries hand out.
    std::optional<physics::Hit> to_hit(const std::optional<RayHit>& hit) const;

    // Answer the planned queries of the coming pass over the worker threads.
    void planning_phase() override;
    void fixed_planning_phase() override;
    void fixed_step(double dt) override;
    // Each trigger enter, stay and exit, and each collision enter, goes to every behaviour
    // (enabled or not) on the collider's object and on its body's object when that is another
    // one, on both sides of the pair.
    void after_fixed_step() override;

private:
    friend class Collider;
    friend class Rigidbody;
    friend class QueryPlanner;

    std::vector<QueryPlanner*>& planners(PlanningPass pass);
    void join(QueryPlanner& planner);
    void leave(QueryPlanner& planner);
    void answer_planned(PlanningPass pass);

    void add(Collider& c);
    void remove(Collider& c);
    void add(Rigidbody& b);
    void remove(Rigidbody& b);

    // The nearest body in the simulation on `object` or above it, other than `skip`.
    Rigidbody* nearest_body(SceneObject& object, const Rigidbody* skip) const;
    // Puts the collider on `body` (nullptr: static) where its object stands.
    void attach(Collider& c, Rigidbody* body);
    // Hands code's changes of the collider and its object's placement to the simulation.
    void sync(Collider& c);
    void sync(Rigidbody& b);
    // Every body and collider, the work that only reads and writes each one's own state spread
    // over the worker threads, the rest in list order as one sync after another would do it.
    void sync_bodies();
    void sync_colliders();
    // Sync's own share for a collider: true when that was all, false when it has more to do
    // (and nothing is changed yet).
    bool sync_quietly(Collider& c);
    // Behaviours to hear about `c`: those on its object, then those on its body's object.
    void gather_receivers(const Collider& c);

    PhysicsWorld physics_;
    std::vector<Collider*> colliders_;
    std::vector<Rigidbody*> bodies_;
    std::vector<Behaviour*> receivers_; // kept between steps
    mutable std::vector<ColliderId> found_;
    std::vector<QueryPlanner*> planners_[2]; // by pass: update, fixed update
};

// Makes BoxCollider, SphereCollider, CapsuleCollider and Rigidbody known to scene files.
void register_physics_types();

} // namespace toni
