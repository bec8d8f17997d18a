#include "game/state/GameManager.h"
#include "platform/core/layers.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicles/car_body.h"
#include "tests/missions/mission_world.h"

#include <algorithm>
#include <string>

namespace toni {
namespace {

struct SceneCase {
    const char* index;
    const char* name;
    bool cars;
};

// The walled ground of the three mission scenes and the net below it.
class FallGuardTest : public testing::MissionWorld,
                      public ::testing::WithParamInterface<SceneCase> {
protected:
    void SetUp() override {
        start_scene(GetParam().index);
        for (int i = 0; i < 60 * 12 && !GameManager::GAME_STARTED; ++i) step();
        ASSERT_TRUE(GameManager::GAME_STARTED);
    }
    SceneObject& player() const { return *manager().Player; }
    // The ground's top face: x and z from `lo` to `hi`.
    void ground_extent(Vec2& lo, Vec2& hi) const {
        SceneObject& ground = object("ground");
        const Vec3 half = ground.get_component<BoxCollider>()->size * 0.5f;
        lo = Vec2(ground.position().x - half.x, ground.position().z - half.z);
        hi = Vec2(ground.position().x + half.x, ground.position().z + half.z);
    }
    SceneObject* a_car() const {
        for (SceneObject* o : world.roots())
            if (o->get_component<CarBody>()) return o;
        return nullptr;
    }
    int lines_starting(const std::string& prefix) const {
        const auto texts = log_texts();
        return static_cast<int>(std::count_if(
            texts.begin(), texts.end(), [&](const auto& t) { return t.rfind(prefix, 0) == 0; }));
    }
    // `o` 3 m inside the east edge, towards it at 12 m/s: pushed on for two seconds (walking
    // into the wall), or let go (a car crashing into it).
    void towards_east_edge(SceneObject& o, bool pushed) {
        Vec2 lo, hi;
        ground_extent(lo, hi);
        o.set_position({hi.x - 3.0f, o.position().y + 0.05f, (lo.y + hi.y) * 0.5f + 7.0f});
        auto& body = *o.get_component<Rigidbody>();
        body.set_velocity({12.0f, 0.0f, 0.0f});
        for (int i = 0; i < 120; ++i) {
            if (pushed) body.set_velocity({12.0f, body.velocity().y, 0.0f});
            step();
        }
        run_seconds(0.5);
    }
};

TEST_P(FallGuardTest, TheGroundIsWalledInOnTheBuildingsLayer) {
    Vec2 lo, hi;
    ground_extent(lo, hi);
    SceneObject& boundary = object("boundary");
    ASSERT_EQ(boundary.child_count(), 4);
    for (const SceneObject* wall : boundary.children()) {
        EXPECT_EQ(wall->layer(), LayerTable::shared().index_of("buildings"));
        const auto* box = wall->get_component<BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->is_trigger);
        EXPECT_GE(wall->position().y + box->size.y * 0.5f, 3.0f) << wall->name();
    }
    towards_east_edge(player(), true);
    EXPECT_LT(player().position().x, hi.x);
    EXPECT_GT(player().position().y, -0.5f);
    if (!GetParam().cars) return;
    SceneObject& car = *a_car();
    towards_east_edge(car, false);
    EXPECT_LT(car.position().x, hi.x);
    EXPECT_GT(car.position().y, -0.5f);
}

TEST_P(FallGuardTest, WhatFallsBelowTheWorldIsPutBackWithOneLine) {
    const Vec3 respawn = manager().Respawn_point->position();
    player().set_position({respawn.x + 30, -70, respawn.z});
    run_seconds(0.5);
    EXPECT_LT(glm::distance(player().position(), respawn), 0.5f);
    EXPECT_EQ(lines_starting("'" + player().name() + "' fell below the world"), 1);

    // A soldier or guard of the mission: back on the ground.
    SceneObject* enemy = nullptr;
    for (SceneObject* o : world.roots())
        if (o->compare_tag("Enemy")) enemy = o;
    ASSERT_NE(enemy, nullptr);
    // Its agent off, as a fallen character's would be (an agent holds its object on the mesh).
    enemy->get_component<NavMeshAgent>()->set_enabled(false);
    const Vec3 was = enemy->position();
    enemy->set_position({was.x, -80, was.z});
    run_seconds(0.5);
    EXPECT_GT(enemy->position().y, -1.0f);
    EXPECT_LT(glm::distance(Vec2(enemy->position().x, enemy->position().z), Vec2(was.x, was.z)),
              3.0f);
    EXPECT_EQ(lines_starting("'" + enemy->name() + "' fell below the world"), 1);

    if (!GetParam().cars) return;
    SceneObject& car = *a_car();
    const Vec3 start = car.position();
    car.set_position({start.x, -65, start.z});
    run_seconds(0.5);
    EXPECT_LT(glm::distance(car.position(), start), 0.5f);
    EXPECT_EQ(lines_starting("'" + car.name() + "' fell below the world"), 1);
}

INSTANTIATE_TEST_SUITE_P(Scenes, FallGuardTest,
                         ::testing::Values(SceneCase{"1", "City", true},
                                           SceneCase{"14", "Mission2", true},
                                           SceneCase{"2", "Guards", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace toni
