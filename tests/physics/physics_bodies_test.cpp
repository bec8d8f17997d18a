/*
 * Checks how bodies move and what they keep: gravity, forces, set velocities, frozen rotation,
 * contact with static and kinematic colliders, a change of kind, destruction and a refused mass.
 * The tests make bodies in the fixture's world, hang colliders on them, change settings, and
 * mostly step before reading pose or velocity back. Motion comes from stepping, so forces and set
 * velocities must come before the step meant to use them. The expected numbers rest on k_dt, which
 * the checks put at 0.02 s.
 */
#include "tests/physics/world_fixture.h"

#include "platform/core/log.h"

namespace toni::testing {
namespace {

TEST_F(PhysicsWorldTest, GravityAcceleratesADynamicBodyStepByStep) {
    const BodyId b = add_body(BodyKind::dynamic, Vec3(0.0f, 100.0f, 0.0f), true);
    add_on(b, Shape::sphere(0.5f));
    step(50);
    // Velocity first, then position, each step: y = y0 - g dt² n(n+1)/2.
    EXPECT_NEAR(physics.velocity(b).y, -9.81f, 1e-3f);
    // The fall sums to 9.81 * 0.0004 * 1275, about 5.003 m, so y ends near 94.997. Moving before
    // updating the velocity would sum to 1225 instead, about 4.807 m, far outside the tolerance.
    EXPECT_NEAR(physics.pose(b).position.y, 100.0f - 9.81f * k_dt * k_dt * 50 * 51 / 2, 1e-3f);
}

TEST_F(PhysicsWorldTest, BodiesWithoutGravityOrKinematicStayPut) {
    const BodyId floating = add_body(BodyKind::dynamic, Vec3(0.0f, 5.0f, 0.0f), false);
    BodySettings k;
    k.kind = BodyKind::kinematic;
    const BodyId kinematic = physics.create_body(k, {Vec3(3.0f, 5.0f, 0.0f), k_identity});
    physics.set_velocity(kinematic, Vec3(1.0f, 0.0f, 0.0f));
    step(20);
    EXPECT_EQ(physics.pose(floating).position, Vec3(0.0f, 5.0f, 0.0f));
    EXPECT_EQ(physics.pose(kinematic).position, Vec3(3.0f, 5.0f, 0.0f));
    // A kinematic body takes no velocity: it still reads zero after set_velocity and 20 steps.
    EXPECT_EQ(physics.velocity(kinematic), Vec3(0.0f));
    physics.set_use_gravity(floating, true);
    step();
    EXPECT_LT(physics.velocity(floating).y, 0.0f);
}

TEST_F(PhysicsWorldTest, ForceActsAsForceOverMassForOneStepThenClears) {
    BodySettings s;
    s.use_gravity = false;
    s.mass = 2.0f;
    const BodyId b = physics.create_body(s, {});
    add_on(b, Shape::sphere(0.5f));
    physics.add_force(b, Vec3(10.0f, 0.0f, 0.0f));
    physics.add_force(b, Vec3(10.0f, 0.0f, 0.0f)); // forces added before a step add up
    step();
    EXPECT_NEAR(physics.velocity(b).x, 20.0f / 2.0f * k_dt, 1e-6f);
    step(3);
    // 20 N on 2 kg for 0.02 s gives 0.2 m/s. A force that stayed on would have reached 0.8 m/s
    // after these four steps.
    EXPECT_NEAR(physics.velocity(b).x, 0.2f, 1e-6f);
}

TEST_F(PhysicsWorldTest, SetVelocityIsIntegratedAtTheNextSteps) {
    const BodyId b = add_body(BodyKind::dynamic, Vec3(0.0f));
    physics.set_velocity(b, Vec3(0.0f, 0.0f, 3.0f));
    step(10);
    EXPECT_NEAR(physics.pose(b).position.z, 3.0f * 10 * k_dt, 1e-5f);
}

TEST_F(PhysicsWorldTest, CapsuleCharacterRestsOnTheGround) {
    add_static(Shape::box(Vec3(20.0f, 1.0f, 20.0f)), Vec3(0.0f, -0.5f, 0.0f));
    const BodyId b = add_body(BodyKind::dynamic, Vec3(0.0f, 1.0f, 0.0f), true);
    physics.set_freeze_rotation(b, true);
    // The centre at 0.9, half the height, puts the capsule's lowest point at the body's origin.
    // The ground's top is at y = 0, so at rest the body's own y is about 0.
    add_on(b, Shape::capsule(0.4f, 1.8f, Vec3(0.0f, 0.9f, 0.0f)));
    step(150);
    EXPECT_NEAR(physics.pose(b).position.y, 0.0f, 0.05f);
    EXPECT_NEAR(physics.velocity(b).y, 0.0f, 0.05f);
}

TEST_F(PhysicsWorldTest, FrozenRotationKeepsAnOffCentreBodyUpright) {
    add_static(Shape::box(Vec3(20.0f, 1.0f, 20.0f)), Vec3(0.0f, -0.5f, 0.0f));
    const auto drop = [&](bool frozen) {
        // The two bodies stand 10 m apart so that the one that tips cannot touch the other.
        const BodyId b = add_body(BodyKind::dynamic, Vec3(frozen ? -5.0f : 5.0f, 0.6f, 0.0f), true);
        physics.set_freeze_rotation(b, frozen);
        // A foot off to one side: landing on it tips the body over.
        add_on(b, Shape::box(Vec3(0.2f)), false, Vec3(0.8f, -0.4f, 0.0f));
        add_on(b, Shape::box(Vec3(0.2f)), false, Vec3(0.0f, 0.5f, 0.0f));
        return b;
    };
    const BodyId frozen = drop(true);
    const BodyId free = drop(false);
    step(60);
    EXPECT_NEAR(glm::angle(physics.pose(frozen).rotation), 0.0f, 1e-6f);
    EXPECT_GT(glm::angle(physics.pose(free).rotation), 0.1f);
}

TEST_F(PhysicsWorldTest, KinematicBodyHoldsItsPlaceAndPushesADynamicOneOut) {
    const BodyId wall = add_body(BodyKind::kinematic, Vec3(0.0f));
    add_on(wall, Shape::box(Vec3(1.0f)));
    const BodyId ball = add_body(BodyKind::dynamic, Vec3(0.9f, 0.0f, 0.0f));
    add_on(ball, Shape::sphere(0.5f));
    step(30);
    EXPECT_EQ(physics.pose(wall).position, Vec3(0.0f));
    // The box ends at x = 0.5 and the ball's radius is 0.5, so they part at x = 1. The check
    // leaves 1 cm for overlap the solver may keep.
    EXPECT_GT(physics.pose(ball).position.x, 0.99f);
}

TEST_F(PhysicsWorldTest, SwitchingKindKeepsPoseAndColliders) {
    const BodyId b = add_body(BodyKind::kinematic, Vec3(0.0f, 5.0f, 0.0f), true);
    const ColliderId c = add_on(b, Shape::sphere(0.5f));
    step(5);
    EXPECT_EQ(physics.pose(b).position.y, 5.0f);
    physics.set_kind(b, BodyKind::dynamic);
    step(5);
    EXPECT_LT(physics.pose(b).position.y, 5.0f);
    EXPECT_EQ(physics.body(c), b);
    // Queries follow it where the steps take it; so they do a dynamic body made in its slot.
    const auto top_hit = [this](const Vec3& at) {
        const auto hit = physics.raycast(at + Vec3(0.0f, 5.0f, 0.0f), Vec3(0, -1, 0), 10.0f);
        // A miss gives -1, which fails the comparison with the sphere's radius of 0.5.
        return hit ? hit->point.y - at.y : -1.0f;
    };
    EXPECT_NEAR(top_hit(physics.pose(b).position), 0.5f, 1e-4f);
    physics.destroy_body(b);
    // Destroying the body leaves its collider in the world as a static one, so it must go too, or
    // the next body would start overlapping it.
    physics.destroy_collider(c);
    const BodyId again = add_body(BodyKind::dynamic, Vec3(0.0f, 5.0f, 0.0f), true);
    // The same index shows that the slot is reused, which the checks below depend on.
    EXPECT_EQ(again.index, b.index);
    add_on(again, Shape::sphere(0.5f));
    step(5);
    EXPECT_LT(physics.pose(again).position.y, 5.0f);
    EXPECT_NEAR(top_hit(physics.pose(again).position), 0.5f, 1e-4f);
}

TEST_F(PhysicsWorldTest, DestroyingABodyLeavesItsCollidersStaticWhereTheyWere) {
    const BodyId b = add_body(BodyKind::dynamic, Vec3(2.0f, 0.0f, 0.0f));
    const ColliderId c = add_on(b, Shape::sphere(0.5f), false, Vec3(0.0f, 1.0f, 0.0f));
    physics.destroy_body(b);
    EXPECT_FALSE(physics.valid(b));
    EXPECT_FALSE(physics.body(c));
    EXPECT_EQ(physics.world_pose(c).position, Vec3(2.0f, 1.0f, 0.0f));
    const auto hit = physics.raycast(Vec3(2.0f, 10.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f), 20.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, c);
}

TEST_F(PhysicsWorldTest, BadMassIsRefusedWithAnErrorLine) {
    std::vector<std::string> lines;
    clear_log_sinks();
    add_log_sink([&](const LogLine& l) { lines.push_back(l.text); });
    const BodyId b = add_body(BodyKind::dynamic, Vec3(0.0f));
    physics.set_mass(b, 0.0f);
    // The sink holds a reference to the local lines, so it has to be removed before the test
    // returns.
    clear_log_sinks();
    EXPECT_EQ(physics.settings(b).mass, 1.0f);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("mass"), std::string::npos);
}

} // namespace
} // namespace toni::testing
