/*
 * Loads the car test scene and plays it through scripted input. It first checks the child
 * positions and components the scene must have, then taps Test and later holds the throttle,
 * looking at the car between the two and again at the end. play() wraps the entries as an input
 * script, and at() turns a delay into the world time those entries carry.
 */
#include "game/player/person_in_car.h"
#include "game/player/stop_moving_car.h"
#include "platform/input/input_script.h"
#include "platform/input/input_system.h"
#include "platform/input/touch_button.h"
#include "platform/vehicles/ai_driving.h"
#include "platform/vehicles/car_body.h"
#include "platform/vehicles/player_driving.h"
#include "tests/frontend/menu_world.h"

#include <string>

namespace toni {
namespace {

// The car test (build index 4): the mission scenes' car with testSCENEB on its root.
class CarTestSceneTest : public testing::MenuWorld {
protected:
    CarTestSceneTest() {
        world.load_scene_now("4");
        step();
    }
    // Plays `events` (entries of an input script) from now on.
    void play(const std::string& events) {
        world.system<InputSystem>()->play_script(
            parse_input_script(R"({"events": [)" + events + "]}", "car_test.json"));
    }
    std::string at(double seconds_from_now) const {
        return std::to_string(world.time_seconds() + seconds_from_now);
    }
};

TEST_F(CarTestSceneTest, TestHoldsTheCarAndHandsItToTheDrivingControls) {
    SceneObject& car = *world.find("car");
    ASSERT_EQ(car.child_count(), 9);
    EXPECT_NE(car.child(6)->get_component<person_in_car>(), nullptr);
    EXPECT_FALSE(car.child(8)->active_self());
    EXPECT_NE(car.get_component<stop_moving_car>(), nullptr);
    // Looked up through the Canvas because the controls start inactive and world.find() returns
    // active objects only.
    SceneObject& controls = *world.find("Canvas")->find_child("driving_controls");
    EXPECT_FALSE(controls.active_self());
    ASSERT_EQ(controls.child_count(), 4);
    EXPECT_NE(controls.child(1)->get_component<TouchButton>(), nullptr);

    // Standing braked until Test; then the throttle drives it forward.
    run_seconds(1);
    const Vec3 start = car.position();
    play(R"({"time": )" + at(0.1) + R"(, "tap": "Canvas/Test"},
            {"time": )" +
         at(0.5) + R"(, "axis": "Vertical", "value": 1})");
    // Stops between the tap at 0.1 s and the throttle at 0.5 s, so the brake is checked before any
    // throttle acts.
    run_seconds(0.3);
    EXPECT_TRUE(controls.active_self());
    EXPECT_TRUE(car.get_component<PlayerDriving>()->enabled());
    EXPECT_TRUE(car.get_component<AiDriving>()->hand_brake_now);
    EXPECT_LT(glm::distance(car.position(), start), 0.01f);
    run_seconds(3);
    // Measured along the car's forward direction, so rolling backwards would count as negative.
    EXPECT_GT(glm::dot(car.position() - start, car.forward()), 5.0f);
}

} // namespace
} // namespace toni
