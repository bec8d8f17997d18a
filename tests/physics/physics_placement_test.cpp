#include "platform/physics/physics_internal.h"
#include "platform/physics/physics_world.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace toni::testing {
namespace {

// A kinematic walker placed step after step keeps parts of each placement for the next one
// turned alike. Whatever happened on the way, where it ends must be exactly where a walker put
// there once stands: the same Bullet transform, the same query answers to the bit, the same
// events.

const Quat k_heading = glm::angleAxis(0.7f, Vec3(0.0f, 1.0f, 0.0f));
const Quat k_turned = glm::angleAxis(-1.9f, Vec3(0.0f, 1.0f, 0.0f));
const Shape k_capsule = Shape::capsule(0.4f, 1.8f, Vec3(0.0f, 0.9f, 0.0f));
const Shape k_box = Shape::box(Vec3(0.6f, 0.3f, 0.9f), Vec3(0.1f, 1.2f, 0.0f));
const Vec3 k_end(3.7f, 0.0f, -1.3f);

// The walker: a body with a capsule and a box (a bag) on it, and a reach trigger.
struct Walker {
    BodyId body;
    ColliderId capsule, bag, reach;
};

// Something that happens to the walker halfway along its walk (or, for the walker put at its
// end once, before it is put there).
struct Change {
    const char* name;
    std::function<void(PhysicsWorld&, Walker&)> apply;
    Quat end_rotation = k_heading;
};

const char* const k_names[] = {"-", "zone", "capsule", "bag", "reach"};

// A world of its own for each walker: nothing one leaves behind in a slot helps the other.
struct Scene {
    PhysicsWorld physics;
    Walker w;

    // Placed at `at` before its colliders come when `placed`, else made unturned there.
    Scene(const Pose& at, bool placed) {
        ColliderSettings zone;
        zone.shape = Shape::box(Vec3(1.0f));
        zone.is_trigger = true;
        zone.user = name(1);
        physics.create_collider(zone, {k_end + Vec3(1.2f, 0.5f, 0.0f), k_identity});
        BodySettings s;
        s.kind = BodyKind::kinematic;
        s.use_gravity = false;
        w.body = physics.create_body(s, {at.position, k_identity});
        if (placed) physics.set_pose(w.body, at);
        w.capsule = add_on(k_capsule, false, Vec3(0.0f), 2);
        w.bag = add_on(k_box, false, Vec3(0.0f, 0.0f, -0.6f), 3);
        w.reach = add_on(Shape::sphere(1.5f), true, Vec3(0.0f), 4);
    }
    static void* name(uintptr_t i) { return reinterpret_cast<void*>(i); }
    ColliderId add_on(const Shape& shape, bool trigger, const Vec3& offset, uintptr_t label) {
        ColliderSettings s;
        s.shape = shape;
        s.is_trigger = trigger;
        s.user = name(label);
        const ColliderId c = physics.create_collider(s, {});
        physics.attach(c, w.body, {offset, k_identity});
        return c;
    }

    // Everything the placement decides, as bits: the rigid body's transform, each collider's
    // pose, rays across the walker from all round, and the overlaps of one step.
    std::vector<uint32_t> seen() {
        std::vector<uint32_t> out;
        const auto put = [&out](float f) { out.push_back(std::bit_cast<uint32_t>(f)); };
        const btTransform& t = bullet_rigid_body(physics, w.body)->getWorldTransform();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) put(t.getBasis()[r][c]);
        for (int i = 0; i < 3; ++i) put(t.getOrigin()[i]);
        for (ColliderId c : {w.capsule, w.bag, w.reach}) {
            const Pose p = physics.world_pose(c);
            for (float f : {p.position.x, p.position.y, p.position.z, p.rotation.w, p.rotation.x,
                            p.rotation.y, p.rotation.z})
                put(f);
        }
        for (QueryTriggers triggers : {QueryTriggers::ignore, QueryTriggers::hit})
            for (int i = 0; i < 16 * 12; ++i) {
                const float a = 0.3927f * static_cast<float>(i % 16);
                const Vec3 dir(std::cos(a), 0.0f, std::sin(a));
                const Vec3 from = k_end - 4.0f * dir +
                                  Vec3(0.0f, 0.1f + 0.16f * static_cast<float>(i / 16), 0.0f);
                const auto hit = physics.raycast(from, dir, 8.0f, LayerMask::all(), triggers);
                out.push_back(hit ? label(hit->collider) : 0u);
                if (hit)
                    for (float f : {hit->distance, hit->point.x, hit->point.y, hit->point.z,
                                    hit->normal.x, hit->normal.y, hit->normal.z})
                        put(f);
            }
        // A walk met the zone before its end; one placement meets it now: only stays compare.
        physics.step(0.02f);
        for (const ContactEvent& e : physics.events())
            if (e.kind == ContactEvent::Kind::trigger_stay)
                out.insert(out.end(), {0xffffffffu, label(e.a), label(e.b)});
        return out;
    }
    uint32_t label(ColliderId c) const {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(physics.user(c)));
    }
};

class Placement : public ::testing::TestWithParam<Change> {};

TEST_P(Placement, AWalkEndsExactlyWhereOnePlacementPutsTheWalker) {
    const Change& change = GetParam();

    Scene once({k_end + Vec3(20.0f, 0.0f, 0.0f), k_heading}, false);
    change.apply(once.physics, once.w);
    once.physics.set_pose(once.w.body, {k_end, change.end_rotation});

    // A walk across several columns to the same end, the change halfway.
    Scene walked({k_end - Vec3(6.0f, 0.0f, 2.0f), k_heading}, true);
    for (int k = 0; k <= 20; ++k) {
        if (k == 10) change.apply(walked.physics, walked.w);
        const float f = static_cast<float>(20 - k) / 20.0f;
        // A stride across columns, then a shuffle that stays inside the broadphase's boxes.
        const Vec3 at = k_end - f * Vec3(6.0f, 0.0f, 2.0f);
        for (const Vec3& shuffle : {Vec3(0.0f), Vec3(0.01f, 0.0f, -0.01f)}) {
            walked.physics.set_pose(walked.w.body,
                                    {at + shuffle, k < 10 ? k_heading : change.end_rotation});
            walked.physics.step(0.02f);
        }
    }
    walked.physics.set_pose(walked.w.body, {k_end, change.end_rotation});

    const std::vector<uint32_t> expected = once.seen();
    // Rays meet the capsule and the reach.
    for (uint32_t label : {2u, 4u})
        EXPECT_NE(std::find(expected.begin(), expected.end(), label), expected.end())
            << k_names[label];
    EXPECT_EQ(walked.seen(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, Placement,
    ::testing::Values(Change{"Nothing", [](PhysicsWorld&, Walker&) {}},
                      Change{"Turns", [](PhysicsWorld&, Walker&) {}, k_turned},
                      Change{"CapsuleGrows",
                             [](PhysicsWorld& p, Walker& w) {
                                 p.set_shape(w.capsule,
                                             Shape::capsule(0.55f, 1.2f, Vec3(0.0f, 0.6f, 0.0f)));
                             }},
                      Change{"BagBecomesASphere",
                             [](PhysicsWorld& p, Walker& w) {
                                 p.set_shape(w.bag, Shape::sphere(0.3f, Vec3(0.0f, 1.0f, 0.0f)));
                             }},
                      Change{"BagMovesOnTheBody",
                             [](PhysicsWorld& p, Walker& w) {
                                 p.set_pose(w.bag, {Vec3(0.2f, 0.1f, 0.5f),
                                                    glm::angleAxis(0.4f, Vec3(1.0f, 0.0f, 0.0f))});
                             }},
                      Change{"BagOffAndOn",
                             [](PhysicsWorld& p, Walker& w) {
                                 p.set_enabled(w.bag, false);
                                 p.set_enabled(w.bag, true);
                             }},
                      Change{"BagLeavesTheCapsuleAlone",
                             [](PhysicsWorld& p, Walker& w) { p.set_enabled(w.bag, false); }},
                      Change{"ReachGrows",
                             [](PhysicsWorld& p, Walker& w) {
                                 p.set_shape(w.reach, Shape::sphere(2.5f));
                             }},
                      Change{"BodyMadeAgainInItsSlot",
                             [](PhysicsWorld& p, Walker& w) {
                                 const Pose at = p.pose(w.body);
                                 p.destroy_body(w.body);
                                 BodySettings s;
                                 s.kind = BodyKind::kinematic;
                                 s.use_gravity = false;
                                 w.body = p.create_body(s, at);
                                 p.attach(w.capsule, w.body, {});
                                 p.attach(w.bag, w.body, {Vec3(0.0f, 0.0f, -0.6f), k_identity});
                                 p.attach(w.reach, w.body, {});
                             }},
                      Change{"TeleportedFarAway",
                             [](PhysicsWorld& p, Walker& w) {
                                 p.set_pose(w.body, {Vec3(-60.0f, 0.0f, 45.0f), k_heading});
                             }}),
    [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

} // namespace
} // namespace toni::testing
