/*
 * Builds colliders and bodies in a bare physics world, without scene objects, and turns contact
 * events into strings a test can compare. A number kept in each named collider's user pointer
 * joins the two halves: name() stores it, and label() turns it back into text when events() writes
 * its lines.
 */
#pragma once

#include "platform/physics/physics_world.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace toni::testing {

// A physics world with helpers to place colliders and read events as text.
class PhysicsWorldTest : public ::testing::Test {
protected:
    static constexpr float k_dt = 0.02f;

    ColliderId add_static(const Shape& shape, const Vec3& position, bool trigger = false,
                          int layer = 0) {
        ColliderSettings s;
        s.shape = shape;
        s.is_trigger = trigger;
        s.layer = layer;
        return physics.create_collider(s, {position, k_identity});
    }
    BodyId add_body(BodyKind kind, const Vec3& position, bool gravity = false) {
        BodySettings s;
        s.kind = kind;
        s.use_gravity = gravity;
        return physics.create_body(s, {position, k_identity});
    }
    ColliderId add_on(BodyId body, const Shape& shape, bool trigger = false,
                      const Vec3& offset = Vec3(0.0f), int layer = 0) {
        ColliderSettings s;
        s.shape = shape;
        s.is_trigger = trigger;
        s.layer = layer;
        // Created at the default pose, since the place of the shape on its body comes from the
        // offset given to attach().
        const ColliderId c = physics.create_collider(s, {});
        physics.attach(c, body, {offset, k_identity});
        return c;
    }
    void name(ColliderId c, std::string n) {
        names_.push_back(std::move(n));
        // The pointer carries a count, not an address: the first name is stored as 1 and read from
        // names_[0], which leaves null to mean unnamed.
        physics.set_user(c, reinterpret_cast<void*>(names_.size()));
    }
    // "enter A B" per event of the last step, in order; unnamed colliders read "?".
    std::vector<std::string> events() const {
        // Indexed by the numeric value of the event's kind, so the order here must follow the
        // enumerators.
        static const char* const kinds[] = {"enter",           "stay",           "exit",
                                            "collision_enter", "collision_stay", "collision_exit"};
        std::vector<std::string> out;
        for (const ContactEvent& e : physics.events())
            out.push_back(std::string(kinds[static_cast<int>(e.kind)]) + " " + label(e.a) + " " +
                          label(e.b));
        return out;
    }
    std::string label(ColliderId c) const {
        const auto i = reinterpret_cast<size_t>(physics.user(c));
        return i == 0 ? "?" : names_[i - 1];
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) physics.step(k_dt);
    }

    PhysicsWorld physics;

private:
    // Only appended to, so numbers already given to colliders stay right.
    std::vector<std::string> names_;
};

} // namespace toni::testing
