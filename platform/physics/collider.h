#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"
#include "platform/physics/physics_world.h"

#include <cstdint>

namespace toni {

class PhysicsSystem;
class Rigidbody;

// A collider on its scene object, in the world's PhysicsSystem while enabled and active. It
// belongs to the nearest Rigidbody on its object or above it, and is static without one. Its
// layer is its object's; its size follows its object's scale. Fields changed by code, and moves
// of its object, count from the next physics step.
class Collider : public Component {
public:
    bool is_trigger = false;
    Vec3 center{0.0f}; // metres, in the object's frame

    Collider() = default;

    // The body it moves with, or nullptr when static (or not in a simulation).
    Rigidbody* attached_rigidbody() const { return body_; }
    // The shape its fields describe, before its object's scale.
    virtual Shape shape() const = 0;

protected:
    void on_enable() override;
    void on_disable() override;

    template <class T>
    static void declare_common(TypeBuilder<T>& t) {
        t.template field<bool>("isTrigger", &T::is_trigger);
        t.template field<Vec3>("center", &T::center);
    }

private:
    friend class PhysicsSystem;

    PhysicsSystem* system_ = nullptr;
    ColliderId id_;
    Rigidbody* body_ = nullptr;
    size_t index_ = 0; // in the system's list
    // What the simulation was last given.
    Shape applied_shape_;
    bool applied_trigger_ = false;
    int applied_layer_ = 0;
    Pose applied_pose_;         // world pose when static, offset from the body otherwise
    uint64_t stamp_ = 0;        // transform versions of its object and the objects above
    uint64_t offset_stamp_ = 0; // the same up to its body's object
    uint64_t lineage_ = 0;      // which objects are above it
    bool pending_ = false;      // this step's sync has work to hand to the simulation
};

class BoxCollider : public Collider {
public:
    Vec3 size{1.0f}; // metres, full edge lengths

    static void declare(TypeBuilder<BoxCollider>& t);
    Shape shape() const override { return Shape::box(size, center); }
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f; // metres

    static void declare(TypeBuilder<SphereCollider>& t);
    Shape shape() const override { return Shape::sphere(radius, center); }
};

// Upright along its object's y.
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f; // metres
    float height = 2.0f; // metres, with both caps

    static void declare(TypeBuilder<CapsuleCollider>& t);
    Shape shape() const override { return Shape::capsule(radius, height, center); }
};

} // namespace toni
