/*
 * Runs small worlds step by step and checks how colliders, bodies and scene objects stay in
 * agreement. Most tests build objects through the fixture's helpers, advance the world, and then
 * compare either the hook lines gathered in one shared list or the hits of downward rays. Changes
 * made by code between steps are a recurring theme: poses, fields, parents and enabled flags are
 * altered, and the following step has to show the result. The placement tests at the end build
 * worlds of their own and compare results bit by bit.
 */
#include "platform/physics/physics_system.h"

#include "platform/core/behaviour.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/queries.h"
#include "platform/physics/rigidbody.h"
#include "tests/support/test_world.h"

#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace toni {
namespace {

using Lines = std::vector<std::string>;

// Writes "<own object> <hook> <other object>" for every physics hook it hears.
class Recorder : public Behaviour {
public:
    explicit Recorder(Lines& out) : out_(&out) {}
    void on_trigger_enter(Collider& other) override { note("enter", other.object()); }
    void on_trigger_stay(Collider& other) override { note("stay", other.object()); }
    void on_trigger_exit(Collider& other) override { note("exit", other.object()); }
    // Unlike the trigger hooks, this one is handed a scene object and not a collider, so the line
    // shows which object the system chose to name for the other side.
    void on_collision_enter(SceneObject& other) override { note("collision", other); }

private:
    void note(const char* what, const SceneObject& other) {
        out_->push_back(object().name() + " " + what + " " + other.name());
    }
    Lines* out_;
};

// One frame is one fixed step.
class PhysicsScene : public testing::TestWorld {
protected:
    PhysicsScene() : physics(world.add_system<PhysicsSystem>()) {
        register_physics_types(); // copies are made of registered components only
        // As long as the fixed step, so that frame() covers exactly one of them. A test that sets
        // another frame_time gives up this one-to-one match.
        frame_time = 0.02;
    }

    SceneObject& object(const char* name, const Vec3& at, bool record = true) {
        SceneObject& o = world.create_object(name);
        o.set_position(at);
        if (record) o.add_component<Recorder>(hooks);
        return o;
    }
    BoxCollider& box(SceneObject& o, const Vec3& size, bool trigger = false) {
        auto& c = o.add_component<BoxCollider>();
        c.size = size;
        c.is_trigger = trigger;
        return c;
    }
    // Gravity is off unless asked for, so a body stays where the test puts it and overlaps change
    // only when the test moves something.
    Rigidbody& body(SceneObject& o, bool gravity = false) {
        auto& b = o.add_component<Rigidbody>();
        b.use_gravity = gravity;
        return b;
    }
    // The hooks heard in the next frame.
    Lines frame() {
        // Cleared first, so lines from earlier steps never reach the result; a test that wants to
        // count over many frames reads hooks directly instead.
        hooks.clear();
        step();
        return hooks;
    }

    PhysicsSystem& physics;
    Lines hooks;
};

TEST_F(PhysicsScene, BothSidesHearEnterAndStayThenStaysThenExit) {
    box(object("gate", Vec3(0.0f)), Vec3(2.0f), true);
    SceneObject& player = object("Toni", Vec3(10.0f, 0.0f, 0.0f));
    body(player);
    player.add_component<CapsuleCollider>();
    EXPECT_EQ(frame(), Lines{});
    player.set_position(Vec3(0.0f));
    // The step that finds the overlap sends both enters and then both stays. The step that finds
    // it gone sends only the exits, with no last stay.
    EXPECT_EQ(frame(),
              (Lines{"gate enter Toni", "Toni enter gate", "gate stay Toni", "Toni stay gate"}));
    EXPECT_EQ(frame(), (Lines{"gate stay Toni", "Toni stay gate"}));
    player.set_position(Vec3(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(frame(), (Lines{"gate exit Toni", "Toni exit gate"}));
}

TEST_F(PhysicsScene, StaysComeOncePerFixedStepWhateverTheFrameRate) {
    box(object("reach", Vec3(0.0f)), Vec3(2.0f), true);
    SceneObject& player = object("Toni", Vec3(0.0f));
    body(player);
    player.add_component<SphereCollider>();
    frame_time = 1.0 / 60.0;
    hooks.clear();
    run_seconds(1.0);
    // Sixty frames of 1/60 s make one second, and 1.0 / 0.02 = 50 fixed steps, so 50 stays and not
    // 60.
    EXPECT_EQ(std::count(hooks.begin(), hooks.end(), "Toni stay reach"), 50);
    world.set_time_scale(0.0f);
    // One frame is let pass after time is stopped; the silence is required of the frame after it.
    step();
    EXPECT_EQ(frame(), Lines{});
}

TEST_F(PhysicsScene, DisabledBehavioursHearHooksToo) {
    box(object("gate", Vec3(0.0f)), Vec3(2.0f), true)
        .object()
        .get_component<Recorder>()
        ->set_enabled(false);
    SceneObject& player = object("Toni", Vec3(0.0f));
    body(player);
    player.add_component<SphereCollider>();
    // The gate's line comes before the player's, so finding it first proves that the disabled
    // recorder was called.
    EXPECT_EQ(frame()[0], "gate enter Toni");
}

TEST_F(PhysicsScene, ChildColliderReportsToItselfAndToItsBodysObject) {
    box(object("pickup", Vec3(0.0f, 0.0f, 5.0f)), Vec3(1.0f), true);
    SceneObject& root = object("Toni", Vec3(0.0f));
    body(root);
    SceneObject& hand = object("hand", Vec3(0.0f));
    hand.set_parent(&root);
    hand.set_local_position(Vec3(0.0f, 0.0f, 5.0f));
    auto& sphere = hand.add_component<SphereCollider>();
    sphere.radius = 0.2f;
    EXPECT_EQ(sphere.attached_rigidbody(), root.get_component<Rigidbody>());
    // The root stands five metres from the pickup and has no collider, so it hears the trigger
    // only through its body. The pickup gets one call per collider, not one per listener, and is
    // told of the hand, which owns the collider.
    EXPECT_EQ(frame(), (Lines{"pickup enter hand", "hand enter pickup", "Toni enter pickup",
                              "pickup stay hand", "hand stay pickup", "Toni stay pickup"}));
}

TEST_F(PhysicsScene, CollisionEnterNamesTheOtherSidesBodyObject) {
    box(object("ground", Vec3(0.0f, -0.5f, 0.0f)), Vec3(20.0f, 1.0f, 20.0f));
    SceneObject& player = object("Toni", Vec3(0.0f, 0.3f, 0.0f));
    body(player, true).freeze_rotation = true;
    SceneObject& feet = object("feet", Vec3(0.0f), false);
    feet.set_parent(&player);
    feet.set_local_position(Vec3(0.0f, 0.25f, 0.0f));
    // The sphere's centre is 0.25 above the player's origin and its radius is 0.25, so its lowest
    // point is that origin. With the ground's top at -0.5 + 0.5 = 0, a player at rest therefore
    // stands at y near 0.
    feet.add_component<SphereCollider>().radius = 0.25f;
    Lines heard;
    // Falling 0.3 m takes about a quarter of a second, some 13 steps; the limit of 50 steps ends
    // the loop if no contact is ever reported. The loop stops at the first frame with lines, so
    // heard holds just that frame.
    for (int i = 0; i < 50 && heard.empty(); ++i) heard = frame();
    EXPECT_EQ(heard, (Lines{"ground collision Toni", "Toni collision ground"}));
    EXPECT_NEAR(player.position().y, 0.0f, 0.05f);
}

TEST_F(PhysicsScene, DynamicBodyMovesItsObjectAndCodeMovesTeleportIt) {
    SceneObject& ball = object("ball", Vec3(0.0f, 10.0f, 0.0f), false);
    body(ball, true);
    ball.add_component<SphereCollider>();
    run_frames(10);
    // Each step changes the velocity first and then moves by the new velocity, so step n falls n *
    // 9.81 * 0.02 * 0.02. Over ten steps 1 + 2 + ... + 10 = 55, a drop of about 0.216.
    EXPECT_NEAR(ball.position().y, 10.0f - 9.81f * 0.02f * 0.02f * 55.0f, 1e-3f);
    ball.set_position(Vec3(3.0f, 50.0f, 0.0f));
    // Read before the step, because that step adds its own share of gravity. After ten steps it is
    // about -1.96, so the jump to 50 should be followed by a further fall of about 0.043.
    const float vy = ball.get_component<Rigidbody>()->velocity().y;
    step();
    EXPECT_EQ(ball.position().x, 3.0f);
    // The jump keeps the velocity it had.
    EXPECT_NEAR(ball.position().y, 50.0f + (vy - 9.81f * 0.02f) * 0.02f, 1e-3f);
}

TEST_F(PhysicsScene, ParentMovesCarryStaticAndKinematicChildrenAlong) {
    SceneObject& car = object("car", Vec3(0.0f), false);
    SceneObject& door = object("door", Vec3(0.0f), false);
    door.set_parent(&car);
    door.set_local_position(Vec3(1.0f, 0.0f, 0.0f));
    box(door, Vec3(0.5f));
    SceneObject& driver = object("driver", Vec3(0.0f), false);
    driver.set_parent(&car);
    body(driver).is_kinematic = true;
    driver.add_component<SphereCollider>().radius = 0.3f;
    // Places both colliders at the old pose first, so that the next step has to notice a move made
    // only on the parent.
    step();
    car.set_position(Vec3(0.0f, 0.0f, 20.0f));
    step();
    // The two rays cannot take one child for the other: the door covers x from 0.75 to 1.25, while
    // the driver's sphere ends at x = 0.3.
    const auto door_hit = physics::raycast(world, Vec3(1.0f, 5.0f, 20.0f), Vec3(0, -1, 0), 10.0f);
    ASSERT_TRUE(door_hit);
    EXPECT_EQ(&door_hit->collider->object(), &door);
    const auto driver_hit = physics::raycast(world, Vec3(0.0f, 5.0f, 20.0f), Vec3(0, -1, 0), 10.0f);
    ASSERT_TRUE(driver_hit);
    EXPECT_EQ(&driver_hit->collider->object(), &driver);
}

TEST_F(PhysicsScene, ChildCollidersMoveWithTheirBodyAndOnIt) {
    SceneObject& root = object("root", Vec3(0.0f), false);
    body(root).is_kinematic = true;
    SceneObject& arm = object("arm", Vec3(0.0f), false);
    arm.set_parent(&root);
    arm.set_local_position(Vec3(0.0f, 0.0f, 2.0f));
    box(arm, Vec3(1.0f));
    const auto hits_at = [&](const Vec3& p) {
        const auto hit = physics::raycast(world, p + Vec3(0, 5, 0), Vec3(0, -1, 0), 10.0f);
        return hit && &hit->collider->object() == &arm;
    };
    step();
    EXPECT_TRUE(hits_at(Vec3(0.0f, 0.0f, 2.0f)));
    arm.set_local_position(Vec3(0.0f, 0.0f, 4.0f));
    step();
    EXPECT_TRUE(hits_at(Vec3(0.0f, 0.0f, 4.0f)));
    root.set_position(Vec3(10.0f, 0.0f, 0.0f));
    root.set_rotation(euler(0.0f, 90.0f, 0.0f)); // the arm now points along +x
    step();
    // The arm's local offset of 4 along +z is turned to +x and added to the root's 10, which gives
    // 14. The check after it makes sure that nothing was left behind at the old place.
    EXPECT_TRUE(hits_at(Vec3(14.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(hits_at(Vec3(0.0f, 0.0f, 4.0f)));
}

TEST_F(PhysicsScene, DisablingOrDeactivatingSendsNoExitAndComingBackEnters) {
    box(object("gate", Vec3(0.0f)), Vec3(2.0f), true);
    SceneObject& player = object("Toni", Vec3(0.0f));
    body(player);
    auto& capsule = player.add_component<CapsuleCollider>();
    // Lets the overlap begin before the collider is switched off. Without this step there would be
    // no running overlap whose exit could be held back, and the later enter would simply be the
    // first.
    step();
    capsule.set_enabled(false);
    EXPECT_EQ(frame(), Lines{});
    capsule.set_enabled(true);
    EXPECT_EQ(frame()[0], "gate enter Toni");
    player.set_active(false);
    EXPECT_EQ(frame(), Lines{});
    player.set_active(true);
    EXPECT_EQ(frame()[0], "gate enter Toni");
}

TEST_F(PhysicsScene, FieldsChangedByCodeCountFromTheNextStep) {
    SceneObject& soldier = object("soldier", Vec3(0.0f), false);
    auto& capsule = soldier.add_component<CapsuleCollider>();
    capsule.radius = 0.4f;
    capsule.height = 1.8f;
    capsule.center = Vec3(0.0f, 0.9f, 0.0f);
    // Turns the ray's distance into the height of the capsule's top. A miss gives -1, below any
    // height expected here, so the last check can tell that the capsule is no longer seen.
    const auto top = [&] {
        const auto hit = physics::raycast(world, Vec3(0.0f, 10.0f, 0.0f), Vec3(0, -1, 0), 20.0f);
        return hit ? 10.0f - hit->distance : -1.0f;
    };
    EXPECT_NEAR(top(), 1.0f, 1e-3f); // made with the defaults: height 2 about the origin
    step();
    EXPECT_NEAR(top(), 1.8f, 1e-3f);
    capsule.height = 1.0f;
    capsule.center = Vec3(0.0f, 0.5f, 0.0f);
    step();
    EXPECT_NEAR(top(), 1.0f, 1e-3f);
    soldier.set_local_scale(Vec3(2.0f));
    step();
    // Scale applies to the centre as well as the size: the top was 0.5 + 0.5 = 1.0 and becomes
    // 2.0.
    EXPECT_NEAR(top(), 2.0f, 1e-3f);
    soldier.set_layer(k_ignore_raycast_layer);
    step();
    // The ray uses the default mask, which leaves this layer out, so the capsule is still there
    // but the query misses it.
    EXPECT_LT(top(), 0.0f);
}

TEST_F(PhysicsScene, BodyFieldsChangedByCodeCountFromTheNextStep) {
    SceneObject& ball = object("ball", Vec3(0.0f, 10.0f, 0.0f), false);
    Rigidbody& rb = body(ball, true);
    ball.add_component<SphereCollider>();
    rb.is_kinematic = true;
    run_frames(5);
    // An exact comparison, because a kinematic body is not moved by gravity at all, even with
    // use_gravity on.
    EXPECT_EQ(ball.position().y, 10.0f);
    rb.is_kinematic = false;
    run_frames(5);
    EXPECT_LT(ball.position().y, 10.0f);
    rb.mass = 0.0f; // refused once, with an error line
    run_frames(3);
    // The bad mass stays in the field for three steps, so an error reported on every step would be
    // counted three times.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const LogLine& l) { return l.level == LogLevel::error; }),
              1);
}

TEST_F(PhysicsScene, CollidersFollowTheirNearestBody) {
    SceneObject& root = object("root", Vec3(0.0f), false);
    SceneObject& arm = object("arm", Vec3(0.0f), false);
    arm.set_parent(&root);
    SceneObject& hand = object("hand", Vec3(0.0f), false);
    hand.set_parent(&arm);
    auto& collider = hand.add_component<SphereCollider>();
    // The answer follows added and disabled bodies at once, with no step between the checks. A
    // disabled body is passed over and the search goes on to the next one up the parents.
    EXPECT_EQ(collider.attached_rigidbody(), nullptr);
    Rigidbody& outer = body(root);
    EXPECT_EQ(collider.attached_rigidbody(), &outer);
    Rigidbody& inner = body(arm);
    EXPECT_EQ(collider.attached_rigidbody(), &inner);
    inner.set_enabled(false);
    EXPECT_EQ(collider.attached_rigidbody(), &outer);
    hand.set_parent(nullptr);
    step();
    EXPECT_EQ(collider.attached_rigidbody(), nullptr);
}

TEST_F(PhysicsScene, QueriesReturnComponents) {
    SceneObject& wall = object("wall", Vec3(5.0f, 0.0f, 0.0f), false);
    auto& wall_box = box(wall, Vec3(1.0f));
    SceneObject& car = object("car", Vec3(0.0f, 0.0f, 4.9f + 0.5f), false);
    auto& car_box = box(car, Vec3(1.0f));
    std::vector<Collider*> found;
    // The near faces are at 5.0 - 0.5 = 4.5 and 5.4 - 0.5 = 4.9, both within the radius of 5. The
    // expected list has the colliders in the order they were made.
    physics::overlap_sphere(world, Vec3(0.0f), 5.0f, LayerMask::all(), found);
    EXPECT_EQ(found, (std::vector<Collider*>{&wall_box, &car_box}));
    const auto ray = physics::raycast(world, Vec3(0.0f), Vec3(1, 0, 0), 15.0f);
    ASSERT_TRUE(ray);
    EXPECT_EQ(ray->collider, &wall_box);
    const auto sweep = physics::sphere_cast(world, Vec3(0.0f), 0.4f, Vec3(0, 0, 1), 10.0f);
    ASSERT_TRUE(sweep);
    EXPECT_EQ(sweep->collider, &car_box);
    // The sphere's front reaches the car's face at 4.9 when its centre has gone 4.9 - 0.4 = 4.5.
    EXPECT_NEAR(sweep->distance, 4.5f, 1e-3f);
}

TEST_F(PhysicsScene, CopiesKeepFieldsAndJoinTheSimulationAsNewColliders) {
    SceneObject& original = object("item", Vec3(0.0f), false);
    box(original, Vec3(0.6f));
    original.add_component<Rigidbody>().mass = 3.0f;
    SceneObject& copy = world.instantiate(original, Vec3(10.0f, 0.0f, 0.0f), k_identity);
    auto* copy_box = copy.get_component<BoxCollider>();
    ASSERT_TRUE(copy_box);
    EXPECT_EQ(copy_box->size, Vec3(0.6f));
    EXPECT_EQ(copy.get_component<Rigidbody>()->mass, 3.0f);
    EXPECT_EQ(copy_box->attached_rigidbody(), copy.get_component<Rigidbody>());
    // Asked without a step in between, so the copy has to be found by queries as soon as it is
    // made. The original is ten metres away and out of the ray's path.
    const auto hit = physics::raycast(world, Vec3(10.0f, 5.0f, 0.0f), Vec3(0, -1, 0), 10.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, copy_box);
}

// A root object is placed without walking down from the identity; whatever its coordinates, its
// collider (static, or on a body) must stand exactly where the walk puts an object under an
// unmoved parent.
struct RootPose {
    // Becomes part of the test's name, so it must be unique among the poses and hold only
    // characters that GoogleTest accepts there.
    const char* name;
    Vec3 position;
    Quat rotation;
};

// Builds a fresh world for each call, so two runs share nothing but the pose. Each of the two
// rounds adds 11 values, four from the hit and seven from the collider's pose, 22 in all; a missed
// ray gives an empty list.
std::vector<uint32_t> placed_bits(const RootPose& at, bool under_parent, bool on_body) {
    World world;
    PhysicsSystem& physics = world.add_system<PhysicsSystem>();
    SceneObject& o = world.create_object("walker");
    if (under_parent) o.set_parent(&world.create_object("parent"));
    o.add_component<SphereCollider>();
    if (on_body) o.add_component<Rigidbody>().is_kinematic = true;
    world.step(0.0);
    std::vector<uint32_t> out;
    // Where it starts, then moved there (a step after a step at the origin).
    for (int k = 0; k < 2; ++k) {
        o.set_local_position(at.position);
        o.set_local_rotation(at.rotation);
        world.step(0.02);
        const PhysicsWorld& sim = physics.simulation();
        const auto hit = sim.raycast(at.position + Vec3(0.0f, 5.0f, 0.0f), Vec3(0, -1, 0), 10.0f);
        if (!hit) return {};
        // Stored as bits because comparing floats would hide a difference: -0.0f == 0.0f is true,
        // yet their bits differ.
        for (float f : {hit->point.x, hit->point.y, hit->point.z, hit->distance})
            out.push_back(std::bit_cast<uint32_t>(f));
        const Pose p = sim.world_pose(hit->collider);
        for (float f : {p.position.x, p.position.y, p.position.z, p.rotation.w, p.rotation.x,
                        p.rotation.y, p.rotation.z})
            out.push_back(std::bit_cast<uint32_t>(f));
        // Moves the object away, so that the second round tests a real move to the pose and not a
        // collider already standing there.
        o.set_local_position(Vec3(1.0f));
        o.set_local_rotation(k_identity);
        world.step(0.02);
    }
    return out;
}

class RootPlacement : public ::testing::TestWithParam<RootPose> {};

TEST_P(RootPlacement, StandsBitForBitWhereTheWalkFromAParentPutsIt) {
    for (bool on_body : {false, true}) {
        const std::vector<uint32_t> root = placed_bits(GetParam(), false, on_body);
        // Two empty lists would compare equal, so a ray that misses in both worlds must fail here
        // first.
        ASSERT_FALSE(root.empty()) << on_body;
        EXPECT_EQ(root, placed_bits(GetParam(), true, on_body)) << on_body;
    }
}

// The poses are ones where extra arithmetic can show in the bits. Adding 0.0f turns -0.0f into
// 0.0f, 1e-40f is below the smallest normal float and may be flushed to zero, and large
// coordinates with a tilted rotation leave room for rounding.
INSTANTIATE_TEST_SUITE_P(
    Poses, RootPlacement,
    ::testing::Values(RootPose{"NegativeZeros", Vec3(-0.0f, 0.5f, -0.0f),
                               glm::angleAxis(-0.7f, Vec3(0.0f, 1.0f, 0.0f))},
                      RootPose{"HalfTurnWithNegativeZeros", Vec3(0.0f, -0.0f, 2.0f),
                               Quat(-0.0f, -0.0f, 1.0f, 0.0f)},
                      RootPose{"Subnormal", Vec3(1e-40f, 0.5f, -1e-40f), k_identity},
                      RootPose{"FarAndTilted", Vec3(12345.678f, 0.5f, -9876.5f),
                               glm::normalize(Quat(0.9f, 0.1f, -0.3f, 0.2f))}),
    [](const ::testing::TestParamInfo<RootPose>& info) { return std::string(info.param.name); });

TEST(PhysicsWithoutSystem, QueriesFindNothingAndCollidersStayInert) {
    World world;
    SceneObject& o = world.create_object("box");
    o.add_component<BoxCollider>();
    world.step(0.0);
    world.step(0.02);
    // The ray passes straight through the place where the box stands, so a miss shows that the
    // collider was never simulated and that the query copes with a world that has no physics
    // system.
    EXPECT_FALSE(physics::raycast(world, Vec3(0.0f, 5.0f, 0.0f), Vec3(0, -1, 0), 10.0f));
}

} // namespace
} // namespace toni
