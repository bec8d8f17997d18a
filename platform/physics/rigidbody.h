#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"
#include "platform/physics/physics_world.h"

#include <cstdint>
#include <vector>

namespace toni {

class Collider;
class PhysicsSystem;

// A rigid body on its scene object, in the world's PhysicsSystem while enabled and active. The
// colliders on its object and below (down to another Rigidbody) are its own. Moving its object
// by code teleports it at the next step; a dynamic body moves its object after each step.
class Rigidbody : public Component {
public:
    bool is_kinematic = false; // moved only by code
    float mass = 1.0f;         // kg, > 0
    bool use_gravity = true;
    bool freeze_rotation = false;  // physics never turns it
    bool detect_collisions = true; // off: no contacts, no trigger events (queries still hit it)

    Rigidbody() = default;

    static void declare(TypeBuilder<Rigidbody>& t);

    // m/s. Set while out of the simulation, it is the velocity the body starts with.
    Vec3 velocity() const;
    void set_velocity(const Vec3& velocity);
    Vec3 angular_velocity() const; // rad/s
    void set_angular_velocity(const Vec3& velocity);
    // Newtons, acting over the next physics step (forces added before it sum up). Nothing while
    // out of the simulation.
    void add_force(const Vec3& force);

protected:
    void on_enable() override;
    void on_disable() override;

private:
    friend class PhysicsSystem;

    // Inline: the system compares it with what it applied for every body every step.
    BodySettings wanted() const {
        BodySettings s;
        s.kind = is_kinematic ? BodyKind::kinematic : BodyKind::dynamic;
        s.mass = mass;
        s.use_gravity = use_gravity;
        s.freeze_rotation = freeze_rotation;
        s.detect_collisions = detect_collisions;
        return s;
    }

    PhysicsSystem* system_ = nullptr;
    BodyId id_;
    size_t index_ = 0;                 // in the system's list
    std::vector<Collider*> colliders_; // attached to it
    Vec3 velocity_{0.0f};              // while out of the simulation
    Vec3 angular_velocity_{0.0f};
    BodySettings applied_;
    Pose written_;        // the pose it last gave its object
    uint64_t stamp_ = 0;  // transform versions of its object and the objects above
    bool placed_ = false; // moved this step, to be filed in the simulation
};

} // namespace toni
