/*
 * Runs rays, overlap spheres and sphere casts through small hand-placed scenes and compares the
 * results with distances worked out from the shapes. The fixture supplies the world `physics` and
 * the helpers that put static colliders, bodies and colliders on bodies into it. The expected
 * numbers rest on two conventions the tests show: a box is given by its full size, so a 1 m box at
 * x = 5 has its near face at 4.5, and a query skips colliders it starts inside. Most scenes put a
 * second collider behind or beside the wanted one, so that a wrong filter or order shows up as a
 * wrong id.
 */
#include "tests/physics/world_fixture.h"

namespace toni::testing {
namespace {

constexpr int k_buildings = 9;
constexpr int k_soldiers = 11;
const Vec3 k_x(1.0f, 0.0f, 0.0f);
const Vec3 k_up(0.0f, 1.0f, 0.0f);

class Raycast : public PhysicsWorldTest {};

TEST_F(Raycast, ReturnsTheNearestHitWithPointNormalAndDistance) {
    // The farther box is made first, so a query that returned the first collider it came across
    // would fail here.
    const ColliderId far = add_static(Shape::box(Vec3(1.0f)), Vec3(10.0f, 0.0f, 0.0f));
    const ColliderId near = add_static(Shape::box(Vec3(1.0f)), Vec3(5.0f, 0.0f, 0.0f));
    // The distance must come back in metres, 4.5, and not in multiples of the direction passed in,
    // which would give 1.5.
    const auto hit = physics.raycast(Vec3(0.0f), k_x * 3.0f, 20.0f); // length does not matter
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, near);
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit->point.x, 4.5f, 1e-3f);
    EXPECT_NEAR(hit->normal.x, -1.0f, 1e-3f);
    // A disabled collider drops out of queries without being destroyed, so the ray now goes on to
    // the box behind it.
    physics.set_enabled(near, false);
    EXPECT_EQ(physics.raycast(Vec3(0.0f), k_x, 20.0f)->collider, far);
}

TEST_F(Raycast, OnlyCollidersOnTheMaskBlock) {
    // Stands in front of the wall: a collider off the mask must be passed through, not merely left
    // out of the result after it has stopped the ray.
    add_static(Shape::box(Vec3(1.0f)), Vec3(5.0f, 0.0f, 0.0f), false, k_soldiers);
    const ColliderId wall =
        add_static(Shape::box(Vec3(1.0f)), Vec3(10.0f, 0.0f, 0.0f), false, k_buildings);
    EXPECT_EQ(physics.raycast(Vec3(0.0f), k_x, 20.0f, LayerMask::of({k_buildings}))->collider,
              wall);
    EXPECT_FALSE(physics.raycast(Vec3(0.0f), k_x, 20.0f, LayerMask::none()));
    EXPECT_FALSE(physics.raycast(Vec3(0.0f), k_x, 20.0f, LayerMask::of({3})));
}

TEST_F(Raycast, DefaultLayersSkipIgnoreRaycast) {
    // The mask used when none is given leaves this layer out; only an explicit mask, as in the
    // second query, brings it back.
    add_static(Shape::box(Vec3(1.0f)), Vec3(5.0f, 0.0f, 0.0f), false, k_ignore_raycast_layer);
    EXPECT_FALSE(physics.raycast(Vec3(0.0f), k_x, 20.0f));
    EXPECT_TRUE(physics.raycast(Vec3(0.0f), k_x, 20.0f, LayerMask::all()));
}

TEST_F(Raycast, CollidersContainingTheOriginAreNotHit) {
    // A soldier's own capsule and reach trigger around its eye point, a wall beyond.
    const BodyId soldier = add_body(BodyKind::dynamic, Vec3(0.0f));
    add_on(soldier, Shape::capsule(0.4f, 1.8f, Vec3(0.0f, 0.9f, 0.0f)));
    add_on(soldier, Shape::sphere(1.2f), true);
    add_static(Shape::box(Vec3(4.0f)), Vec3(0.0f), false); // a static box around it too
    const ColliderId wall = add_static(Shape::box(Vec3(1.0f)), Vec3(6.0f, 0.5f, 0.0f));
    // The origin is inside the capsule, the reach trigger and the 4 m box, and triggers count here
    // by default. All three are skipped, and the distance is to the wall's face: 6 - 0.5 = 5.5.
    const auto hit = physics.raycast(Vec3(0.0f, 0.5f, 0.0f), k_x, 15.0f, LayerMask::all());
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, wall);
    EXPECT_NEAR(hit->distance, 5.5f, 1e-3f);
}

TEST_F(Raycast, AHitWithinTheMaximumDistanceCounts) {
    struct Case {
        float surface; // distance to the target's near face
        bool hit;
    };
    // 15 exactly: a surface right at the ray's end counts (a ground ray of the motor's length).
    for (const Case c : {Case{14.9f, true}, Case{15.0f, true}, Case{15.01f, false},
                         Case{15.1f, false}, Case{0.5f, true}}) {
        // A world for each case, because a target left from an earlier one, such as that at 14.9,
        // would be hit where 15.01 must miss.
        PhysicsWorld w;
        ColliderSettings s;
        s.shape = Shape::capsule(0.4f, 1.8f);
        // The centre lies one radius beyond the wanted surface: for 15 it is at 15.4, which leaves
        // the near side at 15.
        w.create_collider(s, {Vec3(c.surface + 0.4f, 0.0f, 0.0f), k_identity});
        const auto hit = w.raycast(Vec3(0.0f), k_x, 15.0f);
        EXPECT_EQ(hit.has_value(), c.hit) << "target at " << c.surface;
        if (hit) {
            EXPECT_NEAR(hit->distance, c.surface, 1e-3f);
        }
    }
}

TEST_F(Raycast, TheMotorsGroundRayReachesTheGroundRightAtItsEnd) {
    // A walker's ground ray: from 0.1 m above its feet, 0.1 m down, inside its own capsule and
    // its neighbours' in a crowd 0.2 m apart.
    add_static(Shape::box(Vec3(200.0f, 1.0f, 200.0f)), Vec3(0.0f, -0.5f, 0.0f));
    // At 0.1 m above its foot a capsule's rounded end has a radius of sqrt(0.4² - 0.3²), about
    // 0.26 m. The ray therefore starts inside the walkers at -0.2, 0 and 0.2, and none of them may
    // hide the ground.
    for (int i = -3; i <= 3; ++i) {
        const BodyId b = add_body(BodyKind::kinematic, Vec3(0.2f * static_cast<float>(i), 0, 0));
        add_on(b, Shape::capsule(0.4f, 1.8f, Vec3(0.0f, 0.9f, 0.0f)));
    }
    struct Case {
        float feet; // metres above the ground
        bool grounded;
    };
    // The ray ends exactly at the height of the feet. At 0 it touches the ground and counts; at
    // 0.0001 it stops a tenth of a millimetre short and must miss, so the end of the ray allows
    // hardly any tolerance.
    for (const Case c :
         {Case{0.0f, true}, Case{-0.01f, true}, Case{0.0001f, false}, Case{0.01f, false}}) {
        const auto hit = physics.raycast(Vec3(0.0f, c.feet + 0.1f, 0.0f), -k_up, 0.1f);
        EXPECT_EQ(hit.has_value(), c.grounded) << "feet at " << c.feet;
        if (hit) {
            EXPECT_NEAR(hit->distance, c.feet + 0.1f, 1e-6f);
            EXPECT_EQ(hit->normal, k_up);
        }
    }
}

TEST_F(Raycast, TriggersAreHitUnlessIgnored) {
    const ColliderId trigger = add_static(Shape::sphere(1.0f), Vec3(5.0f, 0.0f, 0.0f), true);
    const ColliderId wall = add_static(Shape::box(Vec3(1.0f)), Vec3(10.0f, 0.0f, 0.0f));
    const Vec3 o(0.0f);
    EXPECT_EQ(physics.raycast(o, k_x, 20.0f)->collider, trigger);
    EXPECT_EQ(physics.raycast(o, k_x, 20.0f, LayerMask::all(), QueryTriggers::ignore)->collider,
              wall);
    // This changes only what a query does when it names no trigger choice; the explicit `hit`
    // below still finds the trigger.
    physics.set_queries_hit_triggers(false);
    EXPECT_EQ(physics.raycast(o, k_x, 20.0f)->collider, wall);
    EXPECT_EQ(physics.raycast(o, k_x, 20.0f, LayerMask::all(), QueryTriggers::hit)->collider,
              trigger);
}

TEST_F(Raycast, HitsBodiesThatDetectNoCollisionsAndSeesTeleportsAtOnce) {
    const BodyId b = add_body(BodyKind::kinematic, Vec3(5.0f, 0.0f, 0.0f));
    const ColliderId c = add_on(b, Shape::sphere(0.5f));
    physics.set_detect_collisions(b, false);
    EXPECT_EQ(physics.raycast(Vec3(0.0f), k_x, 20.0f)->collider, c);
    // No step runs between the teleport and the rays, so the move itself has to bring the query
    // structures up to date. The ball is gone from x = 5 and is met at 8 - 0.5 = 7.5 along z.
    physics.set_pose(b, {Vec3(0.0f, 0.0f, 8.0f), k_identity});
    EXPECT_FALSE(physics.raycast(Vec3(0.0f), k_x, 20.0f));
    EXPECT_NEAR(physics.raycast(Vec3(0.0f), Vec3(0, 0, 1), 20.0f)->distance, 7.5f, 1e-3f);
}

TEST_F(Raycast, FindsAMovingBodyWhereTheStepLeftIt) {
    const BodyId b = add_body(BodyKind::dynamic, Vec3(0.0f, 0.0f, 5.0f));
    const ColliderId c = add_on(b, Shape::sphere(0.5f));
    physics.set_velocity(b, Vec3(10.0f, 0.0f, 0.0f));
    step(50); // 10 m along x
    // Starts at x = 10, so it meets the ball only if queries use the place the steps moved it to;
    // where it began, at x = 0, it would be 10 m off this line.
    const auto hit = physics.raycast(Vec3(10.0f, 0.0f, 0.0f), Vec3(0, 0, 1), 20.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, c);
}

TEST_F(Raycast, ChildColliderOnTheMaskIsHitThroughItsBody) {
    const BodyId b = add_body(BodyKind::dynamic, Vec3(5.0f, 0.0f, 0.0f));
    add_on(b, Shape::sphere(0.5f), false, Vec3(0.0f), k_soldiers);
    const ColliderId head =
        add_on(b, Shape::sphere(0.3f), false, Vec3(0.0f, 0.0f, 2.0f), k_buildings);
    const auto hit =
        physics.raycast(Vec3(0.0f, 0.0f, 2.0f), k_x, 20.0f, LayerMask::of({k_buildings}));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, head);
    // This ray runs through the sphere at the body's centre, which is on the other layer. The mask
    // is judged by each collider's own layer, so the head's layer does not make the rest of the
    // body hittable.
    EXPECT_FALSE(physics.raycast(Vec3(0.0f), k_x, 20.0f, LayerMask::of({k_buildings})));
}

TEST_F(Raycast, ALongRayFindsASmallBallWhereverAlongItTheBallLies) {
    // Many colliders far off, so that the ray walks the grid column by column rather than
    // testing each collider.
    for (int i = 0; i < 100; ++i)
        add_static(Shape::sphere(0.05f), Vec3(-30.0f + 0.6f * static_cast<float>(i), 0.0f, -40.0f));
    // Between them these cover both signs of x and z, once with x the longer component and once
    // with z, so a grid walk is tried in each of its eight cases. None runs exactly along an axis.
    const Vec3 ways[] = {{1.0f, 0.0f, 0.1f},   {1.0f, 0.0f, -0.3f}, {-1.0f, 0.0f, 0.2f},
                         {-1.0f, 0.0f, -0.7f}, {0.1f, 0.0f, 1.0f},  {-0.4f, 0.0f, 1.0f},
                         {0.3f, 0.0f, -1.0f},  {-0.9f, 0.0f, -1.0f}};
    for (const Vec3& way : ways) {
        const Vec3 dir = glm::normalize(way);
        // Half of the 24 m lies on either side of (0.3, 0, 0.7), so the rays cross both positive
        // and negative coordinates.
        const Vec3 origin = Vec3(0.3f, 0.0f, 0.7f) - dir * 12.0f;
        const Vec3 side = glm::normalize(glm::cross(dir, k_up));
        // A ball 4 cm from the ray's line every 0.13 m along its 24 m.
        for (float along = 0.5f; along < 24.0f; along += 0.13f) {
            // With radius 0.05 and the centre 0.04 off the line, the ray cuts in sqrt(0.05² -
            // 0.04²) = 0.03 before the point nearest the centre, hence the expected `along -
            // 0.03`.
            const ColliderId ball =
                add_static(Shape::sphere(0.05f), origin + dir * along + side * 0.04f);
            const auto hit = physics.raycast(origin, dir, 30.0f);
            ASSERT_TRUE(hit) << "ball " << along << " m along " << way.x << ", " << way.z;
            EXPECT_EQ(hit->collider, ball);
            EXPECT_NEAR(hit->distance, along - 0.03f, 1e-3f);
            // Without this the ball before, 0.13 m nearer the origin, would be hit in place of the
            // next one.
            physics.destroy_collider(ball);
        }
    }
}

class OverlapSphere : public PhysicsWorldTest {
protected:
    // Reused from call to call within a test, so a query must replace the old contents: the one
    // with an empty mask has to leave it empty after an earlier call filled it.
    std::vector<ColliderId> found;
};

TEST_F(OverlapSphere, TouchingCountsAndResultsComeInCreationOrder) {
    // Box faces at 4.9 and 5.1 from the centre, radius 5.
    const ColliderId near = add_static(Shape::box(Vec3(2.0f)), Vec3(5.9f, 0.0f, 0.0f));
    add_static(Shape::box(Vec3(2.0f)), Vec3(-6.1f, 0.0f, 0.0f));
    const ColliderId corner = add_static(Shape::box(Vec3(1.0f)), Vec3(4.0f, 3.0f, 0.0f) * 1.0f);
    const BodyId b = add_body(BodyKind::dynamic, Vec3(0.0f, 0.0f, -3.0f));
    const ColliderId trig = add_on(b, Shape::sphere(0.5f), true);
    // Nearest to the centre but made last. The four expected colliders lie 4.9, 4.3, 2.5 and 0 m
    // away, so sorting by distance would give exactly the reverse of the expected list.
    const ColliderId inside = add_static(Shape::sphere(0.5f), Vec3(0.0f));
    physics.overlap_sphere(Vec3(0.0f), 5.0f, LayerMask::all(), found);
    // The corner box's nearest point (3.5, 2.5, 0) is 4.30 away.
    EXPECT_EQ(found, (std::vector<ColliderId>{near, corner, trig, inside}));
    physics.overlap_sphere(Vec3(0.0f), 5.0f, LayerMask::all(), found, QueryTriggers::ignore);
    EXPECT_EQ(found, (std::vector<ColliderId>{near, corner, inside}));
    physics.overlap_sphere(Vec3(0.0f), 5.0f, LayerMask::none(), found);
    EXPECT_TRUE(found.empty());
}

TEST_F(OverlapSphere, FindsEachColliderOfABodyOnTheMask) {
    const BodyId b = add_body(BodyKind::dynamic, Vec3(0.0f));
    const ColliderId root = add_on(b, Shape::capsule(0.4f, 1.8f), false, Vec3(0.0f), k_soldiers);
    add_on(b, Shape::sphere(0.2f), false, Vec3(0.0f, 0.0f, 3.0f), k_soldiers); // out of reach
    const ColliderId hand =
        add_on(b, Shape::sphere(0.2f), false, Vec3(0.6f, 0.0f, 0.0f), k_buildings);
    // Colliders of one body are tested one by one: the capsule's side is 1 - 0.4 = 0.6 away and
    // the hand 0.4 - 0.2 = 0.2, both within 0.7, while the sphere at z = 3 is almost 3 m off.
    physics.overlap_sphere(Vec3(1.0f, 0.0f, 0.0f), 0.7f, LayerMask::all(), found);
    EXPECT_EQ(found, (std::vector<ColliderId>{root, hand}));
    physics.overlap_sphere(Vec3(1.0f, 0.0f, 0.0f), 0.7f, LayerMask::of({k_buildings}), found);
    EXPECT_EQ(found, (std::vector<ColliderId>{hand}));
}

class SphereCast : public PhysicsWorldTest {};

TEST_F(SphereCast, FindsTheCeilingAboveButNotItsOwnCapsule) {
    const BodyId me = add_body(BodyKind::dynamic, Vec3(0.0f));
    add_on(me, Shape::capsule(0.4f, 1.8f, Vec3(0.0f, 0.9f, 0.0f)));
    add_on(me, Shape::sphere(1.5f), true); // a trigger around it: ignored by this query
    const ColliderId ceiling =
        add_static(Shape::box(Vec3(4.0f, 1.0f, 4.0f)), Vec3(0.0f, 4.5f, 0.0f));
    const auto hit = physics.sphere_cast(Vec3(0.0f, 1.0f, 0.0f), 0.4f, k_up, 10.0f,
                                         LayerMask::all(), QueryTriggers::ignore);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, ceiling);
    EXPECT_NEAR(hit->distance, 2.6f, 1e-3f); // centre stops at 3.6, under the face at 4
    EXPECT_NEAR(hit->point.y, 4.0f, 1e-3f);
    EXPECT_NEAR(hit->normal.y, -1.0f, 1e-3f);
    // The maximum distance limits how far the centre travels. After 2.5 m it is at 3.5 and the top
    // of the sphere at 3.9, still 0.1 below the ceiling.
    EXPECT_FALSE(physics.sphere_cast(Vec3(0.0f, 1.0f, 0.0f), 0.4f, k_up, 2.5f, LayerMask::all(),
                                     QueryTriggers::ignore));
}

TEST_F(SphereCast, ColliderTouchedAtTheStartIsNotHitWhateverTheDirection) {
    // The sphere's centre is outside the box, its surface 0.1 inside.
    add_static(Shape::box(Vec3(2.0f)), Vec3(0.0f, 1.4f, 0.0f));
    const ColliderId wall = add_static(Shape::box(Vec3(2.0f)), Vec3(0.0f, 10.0f, 0.0f));
    for (const Vec3 dir : {k_up, Vec3(1.0f, 1.0f, 0.0f), Vec3(0.0f, 1.0f, 0.1f)}) {
        const auto hit = physics.sphere_cast(Vec3(0.0f), 0.5f, dir, 20.0f, LayerMask::all());
        // No hit is also right for the slanted direction: when the centre has risen to 8.5, level
        // with touching the wall's underside at 9, it is at x = 8.5, far past the wall's edge at
        // 1.
        EXPECT_TRUE(!hit || hit->collider == wall);
    }
}

TEST_F(SphereCast, TriggersCountUnlessIgnoredAndMasksFilter) {
    const ColliderId trigger = add_static(Shape::box(Vec3(2.0f)), Vec3(0.0f, 5.0f, 0.0f), true);
    const ColliderId roof =
        add_static(Shape::box(Vec3(2.0f)), Vec3(0.0f, 9.0f, 0.0f), false, k_buildings);
    EXPECT_EQ(physics.sphere_cast(Vec3(0.0f), 0.5f, k_up, 20.0f)->collider, trigger);
    EXPECT_EQ(
        physics.sphere_cast(Vec3(0.0f), 0.5f, k_up, 20.0f, LayerMask::all(), QueryTriggers::ignore)
            ->collider,
        roof);
    // Both boxes lie in the sphere's path, but neither is on this layer.
    EXPECT_FALSE(physics.sphere_cast(Vec3(0.0f), 0.5f, k_up, 20.0f, LayerMask::of({k_soldiers})));
}

} // namespace
} // namespace toni::testing
