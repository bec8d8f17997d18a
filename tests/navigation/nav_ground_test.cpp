// Agents stand on the real ground, not on the navmesh's heights, which are rounded up to whole
// voxels (0.2 m): a character held above the ground never finds it with its ground ray.

#include "platform/navigation/nav_crowd.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation_system.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace toni {
namespace {

// Ground with its top at y = 0 and on it: a raised floor (top at 1.3, too high to step onto),
// a step 0.3 high across a street and a ramp rising at 12 degrees towards +z.
std::vector<NavBox> ground_boxes() {
    const Quat tilt = glm::angleAxis(glm::radians(-12.0f), Vec3(1, 0, 0));
    const Vec3 ramp_half(4.0f, 0.5f, 10.0f);
    // The middle of the ramp's top is 2 m up: its low end dips 8 cm into the ground.
    const Vec3 ramp_top(15.0f, 2.0f, 4.0f);
    return {
        {Vec3(0, -0.5f, 0), Vec3(30, 0.5f, 30)},
        {Vec3(-15, 0.65f, -15), Vec3(5, 0.65f, 5)},
        {Vec3(0, 0.15f, 10), Vec3(4, 0.15f, 3)},
        {ramp_top - tilt * Vec3(0, ramp_half.y, 0), ramp_half, tilt},
    };
}

NavGeometry ground_geometry() {
    NavGeometry g;
    for (const NavBox& b : ground_boxes()) g.add_box(b);
    return g;
}

// Height of the highest box top over (x, z), worked out from the boxes themselves.
float ground_at(float x, float z) {
    float best = -1e9f;
    for (const NavBox& b : ground_boxes()) {
        const Vec3 up = b.rotation * Vec3(0, 1, 0);
        const Vec3 top = b.center + up * b.half_extents.y;
        const float y = top.y - (up.x * (x - top.x) + up.z * (z - top.z)) / up.y;
        const Vec3 local = glm::inverse(b.rotation) * (Vec3(x, y, z) - b.center);
        if (std::abs(local.x) <= b.half_extents.x && std::abs(local.z) <= b.half_extents.z) {
            best = std::max(best, y);
        }
    }
    return best;
}

float flat_distance(const Vec3& a, const Vec3& b) {
    return glm::distance(Vec2(a.x, a.z), Vec2(b.x, b.z));
}

struct Walk {
    const char* what;
    Vec3 from;       // where the object is put before its agent is enabled
    Vec3 to;         // the destination
    float tolerance; // metres between the object's height and the ground's
};

// Flat tops must come out exact; on the ramp and across the step within a centimetre. The walk
// over the step starts off the 1/30 m grid of its frames, so that no frame ends right on an edge
// of the step, where either height is as good.
const Walk k_walks[] = {
    {"flat ground", {5, 0.6f, -20}, {25, 0, -20}, 0.0f},
    {"raised floor", {-17, 2, -17}, {-12, 1.3f, -12}, 0.0f},
    {"over the step", {0, 0.6f, 2.05f}, {0, 0, 18}, 0.01f},
    {"up the ramp", {15, 0.6f, -10}, {15, 3, 8}, 0.01f},
};

class GroundWorld : public testing::TestWorld {
protected:
    GroundWorld() : nav(world.add_system<NavigationSystem>()) {}

    NavMeshAgent& spawn(const Vec3& position) {
        SceneObject& o = world.create_object("walker");
        o.set_position(position);
        auto& agent = o.add_component<NavMeshAgent>();
        agent.speed = 2.0f;
        agent.acceleration = 1e6f;
        agent.auto_braking = false;
        return agent;
    }

    NavigationSystem& nav;
};

TEST_F(GroundWorld, PlacedWarpedAndWalkingObjectsStandOnTheGround) {
    ASSERT_TRUE(nav.build(ground_geometry()));
    for (const Walk& w : k_walks) {
        SCOPED_TRACE(w.what);
        NavMeshAgent& agent = spawn(w.from);
        SceneObject& o = agent.object();
        ASSERT_TRUE(agent.is_on_navmesh());
        EXPECT_LT(flat_distance(o.position(), w.from), 0.01f);
        EXPECT_NEAR(o.position().y, ground_at(o.position().x, o.position().z), w.tolerance);

        ASSERT_TRUE(agent.set_destination(w.to));
        float worst = 0.0f; // metres off the ground, over the walk
        for (int frame = 0; frame < 12 * 60; ++frame) {
            step();
            const Vec3 p = o.position();
            worst = std::max(worst, std::abs(p.y - ground_at(p.x, p.z)));
            ASSERT_EQ(agent.next_position(), p) << "frame " << frame;
        }
        EXPECT_LE(worst, w.tolerance);
        EXPECT_LT(flat_distance(o.position(), w.to), 0.05f);
        EXPECT_LT(glm::distance(agent.path_end(), o.position()), 1e-3f);

        ASSERT_TRUE(agent.warp(w.from));
        EXPECT_LT(flat_distance(o.position(), w.from), 0.01f);
        EXPECT_NEAR(o.position().y, ground_at(o.position().x, o.position().z), w.tolerance);
        run_frames(3); // standing still, it stays put
        EXPECT_LT(flat_distance(o.position(), w.from), 0.01f);
        EXPECT_NEAR(o.position().y, ground_at(o.position().x, o.position().z), w.tolerance);
        world.destroy(o);
        step();
    }
}

TEST_F(GroundWorld, AnObjectPutOnTheGroundByHandIsTakenWhereItStands) {
    ASSERT_TRUE(nav.build(ground_geometry()));
    NavMeshAgent& agent = spawn({0, 0, 2});
    SceneObject& o = agent.object();
    ASSERT_TRUE(agent.set_destination({0, 0, 18}));
    run_seconds(1.0);
    // Moved by something else onto the step, at its true height: the agent goes on from there
    // and keeps the object on the step.
    o.set_position({0.5f, 0.3f, 9});
    step();
    EXPECT_NEAR(o.position().x, 0.5f, 0.05f);
    EXPECT_NEAR(o.position().z, 9.0f + 2.0f / 60.0f, 0.05f);
    EXPECT_FLOAT_EQ(o.position().y, 0.3f);
    run_seconds(10.0);
    EXPECT_LT(flat_distance(o.position(), {0, 0, 18}), 0.05f);
    EXPECT_EQ(o.position().y, 0.0f);
}

// Path corners and nearest points carry the ground's height too.
TEST(GroundMesh, QueriesAnswerWithTheGroundsHeight) {
    const auto mesh = NavMesh::build(ground_geometry());
    ASSERT_NE(mesh, nullptr);
    for (const Walk& w : k_walks) {
        SCOPED_TRACE(w.what);
        Vec3 p;
        ASSERT_TRUE(mesh->nearest_point(w.from, p));
        EXPECT_NEAR(p.y, ground_at(p.x, p.z), w.tolerance);
        NavPath path;
        ASSERT_TRUE(mesh->find_path(w.from, w.to, path));
        for (const Vec3& c : path.corners) EXPECT_NEAR(c.y, ground_at(c.x, c.z), w.tolerance);
    }
}

// The owner hands the agent back the position it read out (an object resting where the agent
// put it): the agent walks on exactly as one left alone.
TEST(GroundMesh, ItsOwnPositionHandedBackChangesNothing) {
    const auto mesh = NavMesh::build(ground_geometry());
    ASSERT_NE(mesh, nullptr);
    NavCrowd crowd(*mesh);
    NavAgentParams p;
    p.speed = 2.0f;
    p.auto_braking = false;
    for (const Walk& w : k_walks) {
        SCOPED_TRACE(w.what);
        const NavAgentId alone = crowd.add_agent(w.from, p);
        const NavAgentId fed = crowd.add_agent(w.from, p);
        crowd.set_destination(alone, w.to);
        crowd.set_destination(fed, w.to);
        for (int frame = 0; frame < 12 * 60; ++frame) {
            crowd.set_position(fed, crowd.position(fed));
            crowd.update(1.0 / 60.0);
            ASSERT_EQ(crowd.position(fed), crowd.position(alone)) << "frame " << frame;
        }
        EXPECT_TRUE(crowd.has_path(fed));
        EXPECT_EQ(crowd.remaining_distance(fed), crowd.remaining_distance(alone));
        crowd.remove_agent(alone);
        crowd.remove_agent(fed);
    }
}

} // namespace
} // namespace toni
