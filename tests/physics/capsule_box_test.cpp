// Capsule-box contacts, the pair every character standing on the ground makes each step: exact
// answers in a table, and Bullet's general convex search as the reference on random cases.
#include "platform/physics/capsule_box.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <random>

namespace toni {
namespace {

constexpr float k_far = 10.0f; // contacts up to this far apart are reported in these tests

struct Case {
    const char* name;
    Vec3 a, b;
    float radius;
    Vec3 half_extents;
    // expected
    float distance;
    Vec3 normal;
    Vec3 point_on_box;
};

class CapsuleBoxTable : public ::testing::TestWithParam<Case> {};

TEST_P(CapsuleBoxTable, ContactIsExact) {
    const Case& c = GetParam();
    const auto contact = capsule_box_contact(c.a, c.b, c.radius, c.half_extents, k_far);
    ASSERT_TRUE(contact);
    EXPECT_NEAR(contact->distance, c.distance, 1e-5f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(contact->normal[i], c.normal[i], 1e-5f) << "normal " << i;
        EXPECT_NEAR(contact->point_on_box[i], c.point_on_box[i], 1e-5f) << "point " << i;
    }
    // Either way round the segment gives the same contact.
    const auto reversed = capsule_box_contact(c.b, c.a, c.radius, c.half_extents, k_far);
    ASSERT_TRUE(reversed);
    EXPECT_NEAR(reversed->distance, c.distance, 1e-5f);
}

const Vec3 k_ground{100, 0.5f, 100}; // a ground slab, top face at y = 0.5
const Vec3 k_car{0.9f, 0.5f, 2.1f};  // a car's body
INSTANTIATE_TEST_SUITE_P(
    Cases, CapsuleBoxTable,
    ::testing::Values(
        // An upright character resting on the ground, and one sunk 2 cm into it.
        Case{"standing", {3, 0.9f, -4}, {3, 1.9f, -4}, 0.4f, k_ground, 0, {0, 1, 0}, {3, 0.5f, -4}},
        Case{"sunk",
             {3, 0.88f, -4},
             {3, 1.88f, -4},
             0.4f,
             k_ground,
             -0.02f,
             {0, 1, 0},
             {3, 0.5f, -4}},
        // Beside a car's side, 10 cm away: the first point of the flat stretch.
        Case{"beside",
             {1.4f, -0.3f, 0},
             {1.4f, 0.7f, 0},
             0.4f,
             k_car,
             0.1f,
             {1, 0, 0},
             {0.9f, -0.3f, 0}},
        // Lying over the top face, tilted: its low end is the closest point.
        Case{"tilted", {0, 1.2f, 0}, {0, 2.2f, 1}, 0.3f, k_car, 0.4f, {0, 1, 0}, {0, 0.5f, 0}},
        // Past an edge of the top face, off the corner of the box.
        Case{"corner",
             {1.9f, 1.5f, 3.1f},
             {2.9f, 1.5f, 3.1f},
             0.2f,
             k_car,
             std::sqrt(3.0f) - 0.2f,
             {1 / std::sqrt(3.0f), 1 / std::sqrt(3.0f), 1 / std::sqrt(3.0f)},
             {0.9f, 0.5f, 2.1f}},
        // Crossing the box's edge diagonally: the segment's closest point is inside a piece.
        Case{"across_edge",
             {0.4f, 1.5f, 0},
             {1.9f, 0, 0},
             0.1f,
             k_car,
             std::sqrt(0.5f) * 0.5f - 0.1f,
             {std::sqrt(0.5f), std::sqrt(0.5f), 0},
             {0.9f, 0.5f, 0}},
        // A driver sitting inside a car: out through the nearer side face, both ends cleared.
        Case{"inside",
             {-0.45f, -0.3f, 0.2f},
             {-0.45f, 0.3f, 0.2f},
             0.4f,
             k_car,
             -0.85f,
             {-1, 0, 0},
             {-0.9f, 0, 0.2f}},
        // One end sunk into the top: up, by that end's depth.
        Case{
            "end_in_top", {0, 0.3f, 0}, {0, 1.3f, 0}, 0.4f, k_car, -0.6f, {0, 1, 0}, {0, 0.5f, 0}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(CapsuleBox, FartherThanTheLimitIsNoContact) {
    EXPECT_FALSE(capsule_box_contact({0, 3, 0}, {0, 4, 0}, 0.4f, k_car, 0.02f));
    EXPECT_TRUE(capsule_box_contact({0, 0.91f, 0}, {0, 2, 0}, 0.4f, k_car, 0.02f));
}

// Separated pairs at random against Bullet's search (its box without a margin, so both see the
// same shapes): the same distance, and the same normal.
TEST(CapsuleBox, AgreesWithBulletsSearchOnRandomPairs) {
    std::mt19937 engine(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), size(0.1f, 2.0f);
    int compared = 0;
    for (int n = 0; n < 2000; ++n) {
        const Vec3 e(size(engine), size(engine), size(engine));
        const float radius = size(engine) * 0.3f, half = size(engine) * 0.6f;
        const Vec3 centre = 3.0f * Vec3(unit(engine), unit(engine), unit(engine));
        const Quat turn =
            glm::normalize(Quat(unit(engine), unit(engine), unit(engine), unit(engine)));
        const Vec3 axis = turn * Vec3(0, 1, 0);
        const Vec3 a = centre - half * axis, b = centre + half * axis;
        const auto ours = capsule_box_contact(a, b, radius, e, 100.0f);
        ASSERT_TRUE(ours);
        if (ours->distance <= 0.01f)
            continue; // overlaps: Bullet's answer there is its own estimate

        btCapsuleShape capsule(radius, 2.0f * half);
        btBoxShape box(btVector3(e.x, e.y, e.z));
        box.setMargin(0);
        btVoronoiSimplexSolver simplex;
        btGjkEpaPenetrationDepthSolver epa;
        btGjkPairDetector gjk(&capsule, &box, &simplex, &epa);
        btGjkPairDetector::ClosestPointInput input;
        input.m_transformA = btTransform(btQuaternion(turn.x, turn.y, turn.z, turn.w),
                                         btVector3(centre.x, centre.y, centre.z));
        input.m_transformB.setIdentity();
        btPointCollector result;
        gjk.getClosestPoints(input, result, nullptr);
        ASSERT_TRUE(result.m_hasResult);
        EXPECT_NEAR(ours->distance, result.m_distance, 2e-3f) << "case " << n;
        // Bullet's normal points from the box to the capsule, as ours does.
        const Vec3 normal(result.m_normalOnBInWorld.x(), result.m_normalOnBInWorld.y(),
                          result.m_normalOnBInWorld.z());
        EXPECT_GT(glm::dot(normal, ours->normal), 0.99f) << "case " << n;
        ++compared;
    }
    EXPECT_GT(compared, 1000);
}

} // namespace
} // namespace toni
