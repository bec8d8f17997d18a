#include "game/player/player_behaviour.h"
#include "game/state/GameManager.h"
#include "platform/core/layers.h"
#include "platform/input/input_system.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicles/ai_driving.h"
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
    // The playable square inside the walls: x and z from `lo` to `hi`.
    void ground_extent(Vec2& lo, Vec2& hi) const {
        lo = Vec2(INFINITY);
        hi = Vec2(-INFINITY);
        for (const SceneObject* wall : object("boundary").children()) {
            const Vec3 half = wall->get_component<BoxCollider>()->size * 0.5f;
            const Vec2 at(wall->position().x, wall->position().z);
            lo = glm::min(lo, at + Vec2(half.x, half.z));
            hi = glm::max(hi, at - Vec2(half.x, half.z));
        }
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
    // Walking into each wall for 20 s, from 3 m inside: it stops there, standing.
    struct Walk {
        const char* wall;
        float yaw;
        Vec2 from;
        float Vec3::*along; // the coordinate that runs into the wall
        float stop;
    };
    const Walk walks[] = {{"north", 0, {0, hi.y - 3}, &Vec3::z, hi.y},
                          {"east", 90, {hi.x - 3, 7}, &Vec3::x, hi.x},
                          {"south", 180, {0, lo.y + 3}, &Vec3::z, lo.y},
                          {"west", -90, {lo.x + 3, 7}, &Vec3::x, lo.x}};
    auto& input = *world.system<InputSystem>();
    for (const Walk& w : walks) {
        SCOPED_TRACE(w.wall);
        player().set_position({w.from.x, 0.05f, w.from.y});
        player().set_rotation(euler(0, w.yaw, 0));
        input.push(InputEvent::key_event(Key::w, true));
        run_seconds(20);
        input.push(InputEvent::key_event(Key::w, false));
        run_seconds(0.5);
        // A body ends a little way into what it walks into.
        EXPECT_NEAR(player().position().*w.along, w.stop, 1.0f);
        EXPECT_NEAR(player().position().y, 0.0f, 0.05f);
    }
    EXPECT_EQ(lines_starting("'" + player().name() + "' fell below the world"), 0);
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

// While the player drives, its body waits on the parking floor: a fall from there ends there.
TEST_P(FallGuardTest, ADrivingPlayersBodyIsPutBackOnTheParkingFloor) {
    if (!GetParam().cars) return;
    SceneObject* car = nullptr;
    for (SceneObject* o : world.roots())
        if (o->get_component<CarBody>() && !o->get_component<AiDriving>()->circuit) car = o;
    ASSERT_NE(car, nullptr);
    player().set_position(car->child(7)->position());
    step();
    player_behaviour& actions = *player().get_component<player_behaviour>();
    actions.Enter_Car();
    for (int i = 0; i < 60 * 10 && !actions.riding(); ++i) step();
    ASSERT_TRUE(actions.riding());
    run_seconds(3);
    const Vec3 park = actions.Move_tmp_location_during_car->position();
    player().set_position(park + Vec3(150, -30, 0)); // off the floor's edge, falling
    run_seconds(0.5);
    EXPECT_LT(glm::distance(player().position(), park), 0.5f);
    EXPECT_TRUE(
        logged("'" + player().name() + "' fell below the world: put back at the parking point"));
    EXPECT_TRUE(actions.riding());
}

INSTANTIATE_TEST_SUITE_P(Scenes, FallGuardTest,
                         ::testing::Values(SceneCase{"1", "City", true},
                                           SceneCase{"14", "Mission2", true},
                                           SceneCase{"2", "Guards", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace toni
