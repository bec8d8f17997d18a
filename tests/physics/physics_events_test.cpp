/*
 * Checks which trigger and collision events a step gives, and in which step. One table runs pairs
 * of collider kinds, another walks shapes through a trigger, and single tests cover teleporting,
 * disabling, removal and bodies with several colliders. Colliders are given short names, and
 * events() returns the latest step's events as lines such as "enter T S", so a collider must be
 * named before its events are read. A new overlap gives an enter and a stay in the same step, and
 * a parting gives an exit without a stay.
 */
#include "tests/physics/world_fixture.h"

#include <algorithm>

namespace toni::testing {
namespace {

using Lines = std::vector<std::string>;

// What one collider of a pair is: static ones have no body, and the quiet ones sit on a body whose
// collision detection is switched off.
enum class Side {
    static_solid,
    static_trigger,
    dynamic,
    dynamic_trigger,
    kinematic,
    kinematic_trigger,
    quiet_dynamic,
    quiet_kinematic_trigger
};

// One row of the table: two sides that overlap, and whether the first step should give trigger
// events, collision events or neither. The name becomes part of the test's name, so it must be
// unique and made of letters and digits.
struct PairCase {
    const char* name;
    Side a, b;
    bool trigger_events;
    bool collision_events;
};

class PairKinds : public PhysicsWorldTest, public ::testing::WithParamInterface<PairCase> {
protected:
    // Unit boxes overlapping by half their width; bodies without gravity.
    ColliderId place(Side side, const Vec3& at) {
        // Statics return early because they need no body. The other sides get a body at the given
        // place, with the box hung on it, so detection can be switched off per body.
        const Shape box = Shape::box(Vec3(1.0f));
        switch (side) {
        case Side::static_solid:
            return add_static(box, at);
        case Side::static_trigger:
            return add_static(box, at, true);
        default:
            break;
        }
        const bool kinematic = side == Side::kinematic || side == Side::kinematic_trigger ||
                               side == Side::quiet_kinematic_trigger;
        const bool trigger = side == Side::dynamic_trigger || side == Side::kinematic_trigger ||
                             side == Side::quiet_kinematic_trigger;
        const BodyId b = add_body(kinematic ? BodyKind::kinematic : BodyKind::dynamic, at);
        if (side == Side::quiet_dynamic || side == Side::quiet_kinematic_trigger)
            physics.set_detect_collisions(b, false);
        return add_on(b, box, trigger);
    }
};

TEST_P(PairKinds, GiveTheEventsOfTheirKind) {
    const PairCase& c = GetParam();
    name(place(c.a, Vec3(0.0f)), "A");
    name(place(c.b, Vec3(0.5f, 0.0f, 0.0f)), "B");
    step();
    const Lines got = events();
    const auto has = [&](const std::string& prefix) {
        // The match is anchored at the start of the line, so "enter " does not also match
        // "collision_enter A B".
        return std::any_of(got.begin(), got.end(),
                           [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(has("enter "), c.trigger_events);
    EXPECT_EQ(has("stay "), c.trigger_events);
    EXPECT_EQ(has("collision_enter "), c.collision_events);
    // The exact count catches whatever the prefixes miss: an event pair is one enter and one stay,
    // so a row expects two lines or none, and a stray exit would fail it.
    EXPECT_EQ(got.size(), (c.trigger_events ? 2u : 0u) + (c.collision_events ? 2u : 0u));
}

using S = Side;
// The rows follow one pattern. Trigger events need a trigger on at least one side and a body on at
// least one side, kinematic or dynamic. Collision events need two solid colliders and at least one
// dynamic body. A side with detection off silences the pair whatever the other side is.
INSTANTIATE_TEST_SUITE_P(
    Table, PairKinds,
    ::testing::Values(
        PairCase{"StaticStatic", S::static_solid, S::static_solid, false, false},
        PairCase{"StaticTriggerStatic", S::static_trigger, S::static_solid, false, false},
        PairCase{"StaticTriggerStaticTrigger", S::static_trigger, S::static_trigger, false, false},
        PairCase{"StaticDynamic", S::static_solid, S::dynamic, false, true},
        PairCase{"StaticTriggerDynamic", S::static_trigger, S::dynamic, true, false},
        PairCase{"StaticKinematic", S::static_solid, S::kinematic, false, false},
        PairCase{"StaticTriggerKinematic", S::static_trigger, S::kinematic, true, false},
        PairCase{"StaticKinematicTrigger", S::static_solid, S::kinematic_trigger, true, false},
        PairCase{"DynamicDynamic", S::dynamic, S::dynamic, false, true},
        PairCase{"DynamicTriggerDynamic", S::dynamic_trigger, S::dynamic, true, false},
        PairCase{"DynamicKinematic", S::dynamic, S::kinematic, false, true},
        PairCase{"KinematicKinematic", S::kinematic, S::kinematic, false, false},
        PairCase{"KinematicTriggerKinematic", S::kinematic_trigger, S::kinematic, true, false},
        PairCase{"KinematicTriggerKinematicTrigger", S::kinematic_trigger, S::kinematic_trigger,
                 true, false},
        PairCase{"NoDetectionDynamicStatic", S::quiet_dynamic, S::static_solid, false, false},
        PairCase{"NoDetectionDynamicDynamic", S::quiet_dynamic, S::dynamic, false, false},
        PairCase{"NoDetectionTriggerStaticTrigger", S::quiet_kinematic_trigger, S::static_trigger,
                 false, false},
        PairCase{"NoDetectionDynamicStaticTrigger", S::quiet_dynamic, S::static_trigger, false,
                 false}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return std::string(info.param.name); });

// The solids and triggers here all overlap one another, so just their shared body keeps them from
// pairing.
TEST_F(PhysicsWorldTest, CollidersOfOneBodyNeverPair) {
    const BodyId b = add_body(BodyKind::dynamic, Vec3(0.0f));
    add_on(b, Shape::box(Vec3(1.0f)));
    add_on(b, Shape::sphere(0.5f), false, Vec3(0.2f, 0.0f, 0.0f));
    add_on(b, Shape::sphere(2.0f), true);
    add_on(b, Shape::box(Vec3(1.0f)), true, Vec3(0.0f, 0.3f, 0.0f));
    step(3);
    EXPECT_TRUE(physics.events().empty());
}

// The trigger spans x -1..1; a sphere of radius 0.5 overlaps it while |x| < 1.5.
// Walks a body along x through a trigger at the origin. Trigger and walker reach 1 and 0.5
// from their centres along x, so they overlap while |x| < 1.5.
class TriggerWalk : public PhysicsWorldTest {
protected:
    struct Steps {
        // Steps are counted from 1, so 0 means the event was not seen.
        int enter = 0, first_stay = 0, last_stay = 0, stays = 0, exit = 0;
    };
    // Runs `steps` steps; `before(k)` runs before step k.
    template <class Before>
    Steps walk(int steps, Before before) {
        Steps s;
        for (int k = 1; k <= steps; ++k) {
            // This has to run ahead of the step, so that a pose set for step k is the one step k
            // tests.
            before(k);
            step();
            for (const std::string& e : events()) {
                if (e == "enter T S") s.enter = k;
                if (e == "exit T S") s.exit = k;
                if (e == "stay T S") {
                    if (!s.first_stay) s.first_stay = k;
                    s.last_stay = k;
                    ++s.stays;
                }
            }
        }
        return s;
    }
};

class WalkThroughTrigger : public TriggerWalk {
protected:
    // The walk looks for the exact names T and S, so the trigger must be called T and each test
    // must call its walker S.
    void SetUp() override { name(add_static(Shape::box(Vec3(2.0f)), Vec3(0.0f), true), "T"); }
};

struct WalkCase {
    const char* name;
    Shape trigger;
    Shape walker;
};

// Builds on TriggerWalk and not on WalkThroughTrigger, because each case brings its own trigger
// and a second one at the origin would add events.
class WalkShapes : public TriggerWalk, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(WalkShapes, KinematicBodyMovedByCodeIsSeenWhereItWasPut) {
    name(add_static(GetParam().trigger, Vec3(0.0f), true), "T");
    // The odd 0.05 keeps the walker off the limit itself: step 15 tests x = -1.55 and step 16
    // tests -1.45, so rounding cannot shift the step in which it enters.
    const BodyId b = add_body(BodyKind::kinematic, Vec3(-3.05f, 0.0f, 0.0f));
    name(add_on(b, GetParam().walker), "S");
    // Before step k the walker is at x = -3.05 + 0.1 k: inside from k = 16 (x -1.45) to
    // k = 45 (x 1.45), right through the trigger's middle.
    const Steps s = walk(60, [&](int k) {
        // The place is worked out from k each time, not added up, so rounding errors do not pile
        // up over the 60 steps.
        physics.set_pose(b, {Vec3(-3.05f + 0.1f * static_cast<float>(k), 0.0f, 0.0f), k_identity});
    });
    EXPECT_EQ(s.enter, 16);
    EXPECT_EQ(s.first_stay, 16);
    EXPECT_EQ(s.last_stay, 45);
    // Steps 16 to 45, both included, make 30 stays; step 46 finds x = 1.55 and gives the exit
    // alone.
    EXPECT_EQ(s.stays, 30);
    EXPECT_EQ(s.exit, 46);
}

// Every trigger here reaches 1 along x and every walker 0.5, the capsules standing along y. That
// lets one set of expected steps serve all nine pairs; a shape with another reach would need its
// own numbers.
const Shape k_box_trigger = Shape::box(Vec3(2.0f));
const Shape k_sphere_trigger = Shape::sphere(1.0f);
const Shape k_capsule_trigger = Shape::capsule(1.0f, 4.0f);
const Shape k_sphere_walker = Shape::sphere(0.5f);
const Shape k_box_walker = Shape::box(Vec3(1.0f));
const Shape k_capsule_walker = Shape::capsule(0.5f, 2.0f);

INSTANTIATE_TEST_SUITE_P(
    Table, WalkShapes,
    ::testing::Values(WalkCase{"BoxSphere", k_box_trigger, k_sphere_walker},
                      WalkCase{"BoxBox", k_box_trigger, k_box_walker},
                      WalkCase{"BoxCapsule", k_box_trigger, k_capsule_walker},
                      WalkCase{"SphereSphere", k_sphere_trigger, k_sphere_walker},
                      WalkCase{"SphereBox", k_sphere_trigger, k_box_walker},
                      WalkCase{"SphereCapsule", k_sphere_trigger, k_capsule_walker},
                      WalkCase{"CapsuleSphere", k_capsule_trigger, k_sphere_walker},
                      WalkCase{"CapsuleBox", k_capsule_trigger, k_box_walker},
                      WalkCase{"CapsuleCapsule", k_capsule_trigger, k_capsule_walker}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

TEST_F(WalkThroughTrigger, DynamicBodyIsSeenWhereTheStepBeganWithIt) {
    const BodyId b = add_body(BodyKind::dynamic, Vec3(-3.05f, 0.0f, 0.0f));
    name(add_on(b, Shape::sphere(0.5f)), "S");
    physics.set_velocity(b, Vec3(5.0f, 0.0f, 0.0f)); // 0.1 m per step
    // Contacts are found before the step moves the body: one step behind the code-moved case.
    const Steps s = walk(60, [](int) {});
    // Step k tests x = -3.05 + 0.1 (k - 1), so -1.45 comes at step 17 and 1.55 at step 47. The
    // stays remain 30, since the trigger does not slow the body.
    EXPECT_EQ(s.enter, 17);
    EXPECT_EQ(s.stays, 30);
    EXPECT_EQ(s.exit, 47);
}

TEST_F(WalkThroughTrigger, TeleportInAndOutIsSeenByTheNextStep) {
    const BodyId b = add_body(BodyKind::dynamic, Vec3(10.0f, 0.0f, 0.0f));
    name(add_on(b, Shape::sphere(0.5f)), "S");
    step();
    EXPECT_EQ(events(), Lines{});
    physics.set_pose(b, {Vec3(0.0f), k_identity});
    step();
    EXPECT_EQ(events(), (Lines{"enter T S", "stay T S"}));
    physics.set_pose(b, {Vec3(10.0f, 0.0f, 0.0f), k_identity});
    step();
    EXPECT_EQ(events(), Lines{"exit T S"});
}

TEST_F(WalkThroughTrigger, MovingTheTriggerOntoABodyEntersIt) {
    const BodyId b = add_body(BodyKind::kinematic, Vec3(10.0f, 0.0f, 0.0f));
    name(add_on(b, Shape::sphere(0.5f)), "S");
    // U starts 20 m from the body, and T at the origin reaches neither, so the events after the
    // move can come only from U.
    const ColliderId t2 = add_static(Shape::sphere(1.0f), Vec3(-10.0f, 0.0f, 0.0f), true);
    name(t2, "U");
    step();
    physics.set_pose(t2, {Vec3(10.0f, 0.0f, 0.0f), k_identity});
    step();
    EXPECT_EQ(events(), (Lines{"enter U S", "stay U S"}));
}

TEST_F(WalkThroughTrigger, DisablingWhileInsideSendsNoExitAndEnablingEntersAgain) {
    const BodyId b = add_body(BodyKind::kinematic, Vec3(0.0f));
    const ColliderId s = add_on(b, Shape::sphere(0.5f));
    name(s, "S");
    step();
    EXPECT_EQ(events(), (Lines{"enter T S", "stay T S"}));
    physics.set_enabled(s, false);
    step(2);
    EXPECT_EQ(events(), Lines{});
    // The overlap was forgotten while the collider was off, so enabling it starts a new one with
    // its own enter, although nothing has moved.
    physics.set_enabled(s, true);
    step();
    EXPECT_EQ(events(), (Lines{"enter T S", "stay T S"}));
    step();
    EXPECT_EQ(events(), Lines{"stay T S"});
}

TEST_F(WalkThroughTrigger, RemovingTheBodysColliderOrTheTriggerSendsNoExit) {
    const BodyId b = add_body(BodyKind::kinematic, Vec3(0.0f));
    const ColliderId s = add_on(b, Shape::sphere(0.5f));
    name(s, "S");
    // U surrounds T, but both are static triggers without a body, so they give no events with each
    // other.
    const ColliderId u = add_static(Shape::sphere(3.0f), Vec3(0.0f), true);
    name(u, "U");
    step();
    physics.destroy_collider(s);
    step();
    EXPECT_EQ(events(), Lines{});
    // This is a new collider under the old name: it enters both triggers afresh, as nothing
    // carries over from the destroyed one.
    name(add_on(b, Shape::sphere(0.5f)), "S");
    step();
    EXPECT_EQ(events(), (Lines{"enter T S", "enter U S", "stay T S", "stay U S"}));
    physics.destroy_collider(u);
    step();
    EXPECT_EQ(events(), Lines{"stay T S"});
}

TEST_F(WalkThroughTrigger, SwitchingDetectionOffEndsTheOverlapWithoutExit) {
    const BodyId b = add_body(BodyKind::dynamic, Vec3(0.0f));
    name(add_on(b, Shape::sphere(0.5f)), "S");
    step();
    // This switch belongs to the body, not to the collider, but it ends the overlap in the same
    // way: silently, and with a fresh enter once it is back on.
    physics.set_detect_collisions(b, false);
    step();
    EXPECT_EQ(events(), Lines{});
    physics.set_detect_collisions(b, true);
    step();
    EXPECT_EQ(events(), (Lines{"enter T S", "stay T S"}));
}

TEST_F(PhysicsWorldTest, TriggerOnABodyFollowsIt) {
    const BodyId b = add_body(BodyKind::dynamic, Vec3(0.0f));
    name(add_on(b, Shape::sphere(0.5f), true, Vec3(0.0f, 0.0f, 2.0f)), "R");
    name(add_static(Shape::box(Vec3(1.0f)), Vec3(5.0f, 0.0f, 2.0f)), "W");
    step();
    EXPECT_EQ(events(), Lines{});
    // The trigger hangs 2 m along z from its body, so this puts it at (5, 0, 2), the middle of the
    // box W.
    physics.set_pose(b, {Vec3(5.0f, 0.0f, 0.0f), k_identity});
    step();
    EXPECT_EQ(events(), (Lines{"enter R W", "stay R W"}));
    // Turning the body a quarter about y swings the offset from +z to +x, out of the box.
    physics.set_pose(b,
                     {Vec3(5.0f, 0.0f, 0.0f), glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0))});
    // The trigger is now at (7, 0, 0), 1.5 m past the box's face at x = 5.5 and so well beyond its
    // own radius of 0.5.
    step();
    EXPECT_EQ(events(), Lines{"exit R W"});
}

TEST_F(PhysicsWorldTest, CollisionNamesTheChildColliderThatTouches) {
    name(add_static(Shape::box(Vec3(20.0f, 1.0f, 20.0f)), Vec3(0.0f, -0.5f, 0.0f)), "ground");
    const BodyId b = add_body(BodyKind::dynamic, Vec3(0.0f, 1.0f, 0.0f), true);
    // Without this the body could topple off its single round foot and bring the head to the
    // ground as well.
    physics.set_freeze_rotation(b, true);
    name(add_on(b, Shape::sphere(0.25f), false, Vec3(0.0f, -0.7f, 0.0f)), "foot");
    name(add_on(b, Shape::sphere(0.25f), false, Vec3(0.0f, 0.7f, 0.0f)), "head");
    Lines first;
    // Stops at the first step that gives events. The limit of 100 makes a contact that never comes
    // fail the comparison below with an empty list instead of looping forever.
    for (int k = 0; k < 100 && first.empty(); ++k) {
        step();
        first = events();
    }
    EXPECT_EQ(first, (Lines{"collision_enter ground foot", "collision_stay ground foot"}));
    step(50); // resting: the contact holds, no further enters
    EXPECT_EQ(events(), Lines{"collision_stay ground foot"});
}

TEST_F(PhysicsWorldTest, BodyAgainstBodyNamesBothChildren) {
    const BodyId a = add_body(BodyKind::dynamic, Vec3(0.0f));
    name(add_on(a, Shape::sphere(0.5f), false, Vec3(-3.0f, 0.0f, 0.0f)), "a_far");
    name(add_on(a, Shape::sphere(0.5f), false, Vec3(0.0f)), "a_near");
    // The box b_near spans x 0.3 to 1.3 and the sphere a_near reaches 0.5, so these two overlap by
    // 0.2 while both far spheres touch nothing. A kinematic body is enough here because the other
    // one is dynamic.
    const BodyId b = add_body(BodyKind::kinematic, Vec3(0.8f, 0.0f, 0.0f));
    name(add_on(b, Shape::sphere(0.5f), false, Vec3(0.0f, 0.0f, 3.0f)), "b_far");
    name(add_on(b, Shape::box(Vec3(1.0f)), false, Vec3(0.0f)), "b_near");
    step();
    EXPECT_EQ(events(), (Lines{"collision_enter a_near b_near", "collision_stay a_near b_near"}));
}

} // namespace
} // namespace toni::testing
