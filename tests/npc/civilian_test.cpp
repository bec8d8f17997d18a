#include "game/npc/CivilianBehaviour.h"
#include "platform/core/assets.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/static_geometry.h"
#include "tests/npc/npc_world.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace toni {
namespace {

class CivilianTest : public testing::NpcWorld {
protected:
    // A 40 x 40 ground with the loop "Ai_Civillian": 24 waypoints around a 24 x 24 square.
    void SetUp() override {
        ground({40, 1, 40});
        auto& loop = world.create_object("Ai_Civillian");
        for (int i = 0; i < 24; ++i) {
            const int side = i / 6, step = i % 6;
            const float t = -12.0f + 4.0f * step;
            const Vec3 corner[] = {{t, 0, -12}, {12, 0, t}, {-t, 0, 12}, {-12, 0, -t}};
            world.create_detached("wp" + std::to_string(i), &loop).set_position(corner[side]);
        }
        NavGeometry geometry;
        gather_static_colliders(world, geometry);
        ASSERT_TRUE(world.system<NavigationSystem>()->build(geometry));
    }

    CivilianBehaviour& civilian(const Vec3& at) {
        auto& o = character("Civillian", at);
        auto& agent = o.add_component<NavMeshAgent>();
        (void)agent;
        return o.add_component<CivilianBehaviour>();
    }

    Vec3 waypoint(int i) { return world.find("Ai_Civillian")->child(i)->position(); }
};

TEST_F(CivilianTest, EveryCivilianHeadsForWaypointZeroFirst) {
    CivilianBehaviour* walkers[] = {&civilian({5, 0, 5}), &civilian({-8, 0, 3}),
                                    &civilian({10, 0, -10})};
    for (int i = 0; i < 3 && !walkers[0]->onstart_completed; ++i) step();
    run_frames(4); // the start sequence's 0.03 s, then the first tick, then the path
    for (auto* c : walkers) {
        ASSERT_TRUE(c->onstart_completed);
        EXPECT_EQ(c->destPoint, 1);
        EXPECT_LT(glm::distance(c->agent->path_end(), waypoint(0)), 0.5f);
        EXPECT_FLOAT_EQ(c->agent->speed, 2.0f);
        EXPECT_FALSE(c->agent->update_rotation);
        EXPECT_FALSE(c->agent->auto_braking);
    }
}

TEST_F(CivilianTest, WalksTheLoopForEver) {
    auto& c = civilian(waypoint(0) + Vec3(0, 0, 1));
    // The loop is 96 m long at 2 m/s: in two minutes it goes round more than once.
    int wraps = 0, last = 0;
    for (int i = 0; i < 120 * 60; ++i) {
        step();
        if (c.destPoint < last) ++wraps;
        last = c.destPoint;
    }
    EXPECT_GE(wraps, 1);
    // It keeps to the loop: always near the straight line between two waypoints.
    const Vec3 p = c.object().position();
    EXPECT_LT(std::min({std::abs(std::abs(p.x) - 12), std::abs(std::abs(p.z) - 12)}), 1.0f);
}

TEST_F(CivilianTest, OneWithinHalfAUnitOfItsWaypointGetsTheNextInTheSameFrame) {
    auto& c = civilian(waypoint(0) + Vec3(0.2f, 0, 0));
    int frames = 0;
    while (c.destPoint == 0 && frames++ < 30) step();
    ASSERT_EQ(c.destPoint, 1); // waypoint 0 asked for; its path is pending this frame
    step();                    // the path is there: 0.2 from its end, so waypoint 1 at once
    EXPECT_EQ(c.destPoint, 2);
}

TEST_F(CivilianTest, MotorGetsNothingWithinTheStoppingDistance) {
    auto& c = civilian({5, 0, 5});
    c.object().get_component<NavMeshAgent>()->stopping_distance = 1000;
    run_frames(30);
    ASSERT_TRUE(c.onstart_completed);
    EXPECT_GT(c.agent->remaining_distance(), 1.0f);
    EXPECT_FLOAT_EQ(c.character->m_ForwardAmount, 0.0f);
    EXPECT_FLOAT_EQ(c.character->m_TurnAmount, 0.0f);
}

// The shipped walk scene as it loads: twelve civilians on a 50 x 50 loop round four blocks.
class CivilianSceneTest : public testing::NpcWorld {};

TEST_F(CivilianSceneTest, TheShippedWalkSceneKeepsItsCiviliansOnTheLoop) {
    world.load_scene_file_now(asset_path("scenes/civilian_walk.json"));
    std::vector<CivilianBehaviour*> walkers;
    for (SceneObject* o : world.all_objects())
        if (auto* c = o->get_component<CivilianBehaviour>()) walkers.push_back(c);
    ASSERT_EQ(walkers.size(), 12u);
    constexpr int k_frames = 40 * 60;
    const std::size_t n = walkers.size();
    // Per civilian: the frame it first reached waypoint 0, the waypoints reached after it, the
    // frames it was not on the ground.
    std::vector<int> first(n, -1), reached(n, 0), last(n, 0), airborne(n, 0);
    for (int frame = 0; frame < k_frames; ++frame) {
        step();
        for (std::size_t i = 0; i < n; ++i) {
            const int d = walkers[i]->destPoint;
            if (d != last[i] && last[i] == 1 && first[i] < 0)
                first[i] = frame;
            else if (d != last[i] && first[i] >= 0)
                ++reached[i];
            last[i] = d;
            if (!walkers[i]->character->m_IsGrounded) ++airborne[i];
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(::testing::Message() << "civilian " << i);
        // Those spawned far from waypoint 0 walk back to it first; from there on the loop goes
        // by at 2 m/s past waypoints 8.3 m apart.
        ASSERT_GE(first[i], 0);
        const float metres = 2.0f * static_cast<float>(k_frames - first[i]) / 60.0f;
        EXPECT_GE(reached[i], static_cast<int>(metres / (50.0f / 6.0f)));
        const Vec3 p = walkers[i]->object().position();
        EXPECT_LT(std::min(std::abs(std::abs(p.x) - 25), std::abs(std::abs(p.z) - 25)), 1.0f);
        // On the ground all the way: the agents keep them on the real surface, not the
        // navmesh's voxel heights above it.
        EXPECT_EQ(airborne[i], 0);
        EXPECT_NEAR(p.y, 0.0f, 1e-3f);
        EXPECT_NEAR(walkers[i]->character->m_Rigidbody->velocity().y, 0.0f, 0.5f);
    }
}

} // namespace
} // namespace toni
