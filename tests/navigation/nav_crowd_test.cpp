#include "platform/navigation/nav_crowd.h"

#include "tests/navigation/city.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace toni {
namespace {

constexpr double k_frame = 1.0 / 60.0;

float flat_distance(const Vec3& a, const Vec3& b) {
    return glm::distance(Vec2(a.x, a.z), Vec2(b.x, b.z));
}

// A 3 x 3 block city: blocks 10 m wide at x, z in {-20, 0, 20}, streets 10 m wide between them;
// crossings at (+-10, +-10). Block (0, 0) is 5 m tall, block (1, 1) 9 m.
class Crowd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { mesh_ = NavMesh::build(test::box_city(3)).release(); }
    static void TearDownTestSuite() { delete mesh_; }

    void SetUp() override {
        ASSERT_NE(mesh_, nullptr);
        crowd_ = std::make_unique<NavCrowd>(*mesh_);
    }

    void run(double seconds, double dt = k_frame) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / dt)); i < n; ++i) {
            crowd_->update(dt);
        }
    }

    static NavMesh* mesh_;
    std::unique_ptr<NavCrowd> crowd_;
};
NavMesh* Crowd::mesh_ = nullptr;

// A fast walker: full speed from the first update.
NavAgentParams walker(float speed = 3.5f) {
    NavAgentParams p;
    p.speed = speed;
    p.acceleration = 1e6f;
    p.auto_braking = false;
    return p;
}

TEST_F(Crowd, NothingToReportBeforeADestination) {
    const NavAgentId id = crowd_->add_agent({-10, 0.6f, -10});
    EXPECT_TRUE(crowd_->is_on_navmesh(id));
    EXPECT_EQ(crowd_->position(id).y, 0.0f);
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_FALSE(crowd_->path_pending(id));
        EXPECT_FALSE(crowd_->has_path(id));
        EXPECT_EQ(crowd_->remaining_distance(id), 0.0f);
        EXPECT_EQ(crowd_->desired_velocity(id), Vec3(0.0f));
        crowd_->update(k_frame);
    }
}

TEST_F(Crowd, PathIsPendingUntilTheNextUpdateAndReadOutsStayStale) {
    const NavAgentId id = crowd_->add_agent({-10, 0, -10}, walker());
    ASSERT_TRUE(crowd_->set_destination(id, {10, 0, -10}));
    EXPECT_TRUE(crowd_->path_pending(id));
    EXPECT_EQ(crowd_->remaining_distance(id), 0.0f);
    crowd_->update(0.0);
    EXPECT_FALSE(crowd_->path_pending(id));
    EXPECT_NEAR(crowd_->remaining_distance(id), 20.0f, 0.01f);
    EXPECT_NEAR(glm::length(crowd_->desired_velocity(id)), 3.5f, 1e-4f);

    run(1.0);
    const float remaining = crowd_->remaining_distance(id);
    const Vec3 desired = crowd_->desired_velocity(id);
    EXPECT_NEAR(remaining, 16.5f, 0.01f);
    // A new, far destination: the old path's read-outs until the next update.
    ASSERT_TRUE(crowd_->set_destination(id, {-10, 0, 10}));
    EXPECT_TRUE(crowd_->path_pending(id));
    EXPECT_EQ(crowd_->remaining_distance(id), remaining);
    EXPECT_EQ(crowd_->desired_velocity(id), desired);
    crowd_->update(k_frame);
    EXPECT_FALSE(crowd_->path_pending(id));
    EXPECT_GT(crowd_->remaining_distance(id), 20.0f);
}

TEST_F(Crowd, DestinationRefusedWhenDisabledOrOffTheMesh) {
    const NavAgentId off = crowd_->add_agent({0, 50, 0});
    EXPECT_FALSE(crowd_->is_on_navmesh(off));
    EXPECT_FALSE(crowd_->set_destination(off, {10, 0, 10}));
    EXPECT_FALSE(crowd_->path_pending(off));

    const NavAgentId id = crowd_->add_agent({-10, 0, -10});
    crowd_->disable(id);
    EXPECT_FALSE(crowd_->is_on_navmesh(id));
    EXPECT_FALSE(crowd_->set_destination(id, {10, 0, 10}));
    EXPECT_FALSE(crowd_->path_pending(id));
    // Enabling places the agent on the mesh point nearest the given position.
    ASSERT_TRUE(crowd_->enable(id, {10, 0.6f, 10.2f}));
    EXPECT_LT(flat_distance(crowd_->position(id), {10, 0, 10.2f}), 0.01f);
    EXPECT_TRUE(crowd_->set_destination(id, {10, 0, -10}));
}

TEST_F(Crowd, UnreachableDestinationEndsAtTheNearestReachablePoint) {
    const NavAgentId id = crowd_->add_agent({-10, 0, -10}, walker());
    // The roof of block (0, 0) is an island of its own.
    ASSERT_TRUE(crowd_->set_destination(id, {-20, 5, -20}));
    crowd_->update(k_frame);
    EXPECT_TRUE(crowd_->has_path(id));
    EXPECT_TRUE(crowd_->path_partial(id));
    const Vec3 end = crowd_->path_end(id);
    EXPECT_EQ(end.y, 0.0f);
    EXPECT_NEAR(flat_distance(end, {-20, 0, -20}), 5.5f, 0.3f);
    const float remaining = crowd_->remaining_distance(id);
    EXPECT_GT(remaining, 4.0f);

    run(remaining / 3.5f + 0.5);
    EXPECT_LT(glm::distance(crowd_->position(id), end), 1e-3f);
    EXPECT_LT(crowd_->remaining_distance(id), 1e-3f);
    EXPECT_EQ(crowd_->desired_velocity(id), Vec3(0.0f));
    EXPECT_EQ(crowd_->velocity(id), Vec3(0.0f));
    run(1.0);
    EXPECT_LT(glm::distance(crowd_->position(id), end), 1e-3f);
}

TEST_F(Crowd, StoppingDistanceAndAutoBraking) {
    struct Case {
        float stopping_distance;
        bool auto_braking;
    };
    const Case cases[] = {{0.0f, false}, {2.0f, false}, {0.0f, true}, {2.0f, true}, {5.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "stop " << c.stopping_distance << " braking " << c.auto_braking);
        NavAgentParams p; // speed 3.5, acceleration 8
        p.stopping_distance = c.stopping_distance;
        p.auto_braking = c.auto_braking;
        const NavAgentId id = crowd_->add_agent({-10, 0, -10}, p);
        ASSERT_TRUE(crowd_->set_destination(id, {10, 0, -10}));
        for (int frame = 0; frame < 12 * 60; ++frame) {
            crowd_->update(k_frame);
            const float remaining = crowd_->remaining_distance(id);
            const float wanted = glm::length(crowd_->desired_velocity(id));
            if (remaining <= c.stopping_distance) {
                EXPECT_EQ(wanted, 0.0f) << "remaining " << remaining;
            } else if (!c.auto_braking) {
                EXPECT_NEAR(wanted, 3.5f, 1e-4f) << "remaining " << remaining;
            } else if (remaining - c.stopping_distance < 0.5f) {
                // 0.5 m before the stop a braking agent wants sqrt(2 * 8 * 0.5) = 2.8 m/s at most.
                EXPECT_LT(wanted, 2.9f) << "remaining " << remaining;
            }
        }
        const float remaining = crowd_->remaining_distance(id);
        EXPECT_EQ(glm::length(crowd_->velocity(id)), 0.0f);
        EXPECT_LE(remaining, c.stopping_distance + 1e-3f);
        if (c.auto_braking) {
            // Braking in time stops the agent at the stopping distance.
            EXPECT_NEAR(remaining, c.stopping_distance, 0.01f);
        } else if (c.stopping_distance > 0.0f) {
            // Unbraked it overruns by the braking length 3.5^2 / (2 * 8), within one frame.
            EXPECT_NEAR(c.stopping_distance - remaining, 0.766f, 0.07f);
        }
        crowd_->remove_agent(id);
    }
}

TEST_F(Crowd, WalksAtItsSpeed) {
    for (const float speed : {1.0f, 2.0f, 3.5f, 8.0f}) {
        SCOPED_TRACE(speed);
        const NavAgentId id = crowd_->add_agent({-10, 0, -10}, walker(speed));
        ASSERT_TRUE(crowd_->set_destination(id, {-10, 0, 10}));
        run(1.0);
        EXPECT_NEAR(crowd_->position(id).z, -10.0f + speed, 1e-3f);
        EXPECT_NEAR(crowd_->velocity(id).z, speed, 1e-4f);
        crowd_->remove_agent(id);
    }
}

TEST_F(Crowd, AcceleratesFromRestWithinItsAcceleration) {
    NavAgentParams p; // acceleration 8
    p.speed = 6.0f;
    p.auto_braking = false;
    const NavAgentId id = crowd_->add_agent({-10, 0, -10}, p);
    ASSERT_TRUE(crowd_->set_destination(id, {-10, 0, 10}));
    for (int frame = 1; frame <= 60; ++frame) {
        crowd_->update(k_frame);
        const float expected = std::min(6.0f, 8.0f * static_cast<float>(frame * k_frame));
        ASSERT_NEAR(glm::length(crowd_->velocity(id)), expected, 1e-3f) << "frame " << frame;
    }
}

TEST_F(Crowd, FacingTurnsTowardsTheWalkAtTheAngularSpeed) {
    NavAgentParams p = walker();
    p.angular_speed = 90.0f;
    const NavAgentId id = crowd_->add_agent({-10, 0, -10}, p);
    // Facing +z at first; the walk goes towards +x, a quarter turn away.
    ASSERT_TRUE(crowd_->set_destination(id, {10, 0, -10}));
    run(0.5);
    EXPECT_NEAR(crowd_->facing_yaw(id), glm::radians(45.0f), 1e-3f);
    run(1.0);
    EXPECT_NEAR(crowd_->facing_yaw(id), glm::radians(90.0f), 1e-4f);
}

TEST_F(Crowd, ZeroDeltaComputesPathsButMovesNobody) {
    const NavAgentId id = crowd_->add_agent({-10, 0, -10}, walker());
    const Vec3 start = crowd_->position(id);
    ASSERT_TRUE(crowd_->set_destination(id, {10, 0, -10}));
    for (int i = 0; i < 10; ++i) crowd_->update(0.0);
    EXPECT_FALSE(crowd_->path_pending(id));
    EXPECT_EQ(crowd_->position(id), start);
    EXPECT_NEAR(crowd_->remaining_distance(id), 20.0f, 0.01f);
}

TEST_F(Crowd, PathsGoAroundBuildings) {
    // Between the middles of opposite sides of the 9 m block (1, 1).
    const NavAgentId id = crowd_->add_agent({-5.5f, 0, 0}, walker(2.0f));
    ASSERT_TRUE(crowd_->set_destination(id, {5.5f, 0, 0}));
    crowd_->update(k_frame);
    const float length = crowd_->remaining_distance(id) + 2.0f * static_cast<float>(k_frame);
    EXPECT_GT(length, 20.0f);
    float walked = 0.0f;
    float closest = 1e9f; // metres between the agent and the block
    Vec3 last = crowd_->position(id);
    for (int frame = 0; frame < 15 * 60; ++frame) {
        crowd_->update(k_frame);
        const Vec3 p = crowd_->position(id);
        walked += glm::distance(p, last);
        last = p;
        // Never nearer the block's walls than the agent's radius.
        const float dx = std::max(std::abs(p.x) - 5.0f, 0.0f);
        const float dz = std::max(std::abs(p.z) - 5.0f, 0.0f);
        closest = std::min(closest, std::sqrt(dx * dx + dz * dz));
    }
    EXPECT_GT(closest, 0.45f);
    EXPECT_LT(closest, 0.8f);
    EXPECT_LT(flat_distance(last, {5.5f, 0, 0}), 0.3f);
    EXPECT_NEAR(walked + 2.0f * static_cast<float>(k_frame), length, 0.01f);
}

// The corners an agent walks to are kept from update to update; every frame it must head for
// the first corner a fresh search of its corridor finds: round corners of blocks, after a new
// destination half way and after a push from outside.
TEST_F(Crowd, HeadsForTheCornerItsCorridorHasNow) {
    const NavAgentId id = crowd_->add_agent({-10, 0, -10}, walker(4.0f));
    ASSERT_TRUE(crowd_->set_destination(id, {10, 0, 10}));
    int checked = 0;
    Vec3 last_corner{1e9f};
    for (int frame = 0; frame < 12 * 60; ++frame) {
        if (frame == 3 * 60) {
            ASSERT_TRUE(crowd_->set_destination(id, {-10, 0, 10}));
        }
        // Along the street, past the corner it was heading for.
        if (frame == 4 * 60) crowd_->set_position(id, crowd_->position(id) - Vec3(4.0f, 0, 0));
        crowd_->update(k_frame);
        Vec3 corners[8];
        if (crowd_->path_corners(id, corners, 8) == 0) continue;
        const Vec3 p = crowd_->position(id), desired = crowd_->desired_velocity(id);
        // The search leaves out a corner less than a centimetre ahead, which the agent still
        // walks to.
        const bool at_corner = flat_distance(p, last_corner) < 0.01f;
        last_corner = corners[0];
        const Vec3 to_corner = corners[0] - p;
        if (at_corner || desired == Vec3(0.0f) || flat_distance(p, corners[0]) < 0.01f) continue;
        const Vec2 a = glm::normalize(Vec2(desired.x, desired.z));
        const Vec2 b = glm::normalize(Vec2(to_corner.x, to_corner.z));
        ASSERT_GT(glm::dot(a, b), 0.99999f) << "frame " << frame;
        ++checked;
    }
    EXPECT_GT(checked, 8 * 60);
    EXPECT_LT(flat_distance(crowd_->position(id), {-10, 0, 10}), 1e-3f);
}

TEST_F(Crowd, PositionSetFromOutsideIsTakenOnTheMesh) {
    const NavAgentId id = crowd_->add_agent({-10, 0, -10}, walker(2.0f));
    ASSERT_TRUE(crowd_->set_destination(id, {10, 0, -10}));
    run(1.0);
    // A sideways push along the street: the walk goes on from there.
    crowd_->set_position(id, {-8, 0.3f, -9});
    crowd_->update(k_frame);
    EXPECT_NEAR(crowd_->position(id).z, -9.0f, 0.05f);
    EXPECT_EQ(crowd_->position(id).y, 0.0f);
    // A jump to another street: a new path from there to the same destination.
    crowd_->set_position(id, {-10, 0, 10});
    crowd_->update(k_frame);
    EXPECT_LT(flat_distance(crowd_->position(id), {-10, 0, 10}), 0.05f);
    EXPECT_GT(crowd_->remaining_distance(id), 30.0f);
    // Into a block, nowhere near a street: the agent keeps its own position.
    const Vec3 before = crowd_->position(id);
    crowd_->set_position(id, {20, 3, 20});
    crowd_->update(0.0);
    EXPECT_EQ(crowd_->position(id), before);
    run(25.0);
    EXPECT_LT(flat_distance(crowd_->position(id), {10, 0, -10}), 1e-3f);

    // With position updates off the object's moves are not the agent's.
    NavAgentParams p = walker();
    p.update_position = false;
    const NavAgentId loose = crowd_->add_agent({-10, 0, -10}, p);
    crowd_->set_position(loose, {-10, 0, 10});
    crowd_->update(k_frame);
    EXPECT_LT(flat_distance(crowd_->position(loose), {-10, 0, -10}), 1e-3f);
}

TEST_F(Crowd, WarpPlacesOnTheMeshAndForgetsThePath) {
    const NavAgentId id = crowd_->add_agent({-10, 0, -10}, walker());
    ASSERT_TRUE(crowd_->set_destination(id, {10, 0, -10}));
    run(1.0);
    ASSERT_TRUE(crowd_->warp(id, {10, 0.6f, 10}));
    EXPECT_LT(flat_distance(crowd_->position(id), {10, 0, 10}), 1e-3f);
    EXPECT_FALSE(crowd_->has_path(id));
    EXPECT_EQ(crowd_->remaining_distance(id), 0.0f);
    EXPECT_FALSE(crowd_->warp(id, {0, 50, 0}));
    EXPECT_LT(flat_distance(crowd_->position(id), {10, 0, 10}), 1e-3f);
    run(1.0);
    EXPECT_LT(flat_distance(crowd_->position(id), {10, 0, 10}), 1e-3f);
}

TEST_F(Crowd, RemovedAgentsHandlesGoStale) {
    const NavAgentId a = crowd_->add_agent({-10, 0, -10});
    ASSERT_TRUE(crowd_->set_destination(a, {10, 0, -10}));
    crowd_->remove_agent(a);
    const NavAgentId b = crowd_->add_agent({10, 0, 10});
    EXPECT_FALSE(crowd_->contains(a));
    EXPECT_TRUE(crowd_->contains(b));
    EXPECT_EQ(crowd_->agent_count(), 1);
    // The slot's old request is not carried over to its new agent.
    EXPECT_FALSE(crowd_->path_pending(b));
    crowd_->update(k_frame);
    EXPECT_FALSE(crowd_->has_path(b));
}

// The city-worst walkers, moved 50 times a second for a minute, give the workload's checksums
// to the centimetre: every leg is walked at its speed along the road's centre line.
TEST(CityWorkload, WalkersGiveTheChecksums) {
    const auto mesh = NavMesh::build(test::box_city(10));
    ASSERT_NE(mesh, nullptr);
    NavCrowd crowd(*mesh);
    test::CityWalkers walkers(crowd, 24);
    for (int step = 0; step < 3000; ++step) walkers.step(0.02);
    EXPECT_NEAR(walkers.soldiers_m, 12000.007, 0.01);
    EXPECT_NEAR(walkers.civilians_m, 2880.042, 0.01);
    EXPECT_EQ(walkers.waypoints, 730);
}

} // namespace
} // namespace toni
