/*
 * Follows the person in a car's child slot 6 from being held in the seat while the body is driven
 * to climbing out, running and being destroyed, then checks the hand brake set by the stopper.
 * Each test makes one taxi, steps once, fetches its components and acts on them. Timings count
 * from the game time noted at the call.
 */
#include "game/player/person_in_car.h"
#include "game/player/player_behaviour.h"
#include "game/player/stop_moving_car.h"
#include "platform/core/world.h"
#include "platform/vehicles/ai_driving.h"
#include "platform/vehicles/car_body.h"
#include "tests/player/car_world.h"

#include <gtest/gtest.h>

namespace toni::testing {
namespace {

class DriverTest : public CarWorld {};

TEST_F(DriverTest, SeatedDriverStaysInItsSeatWhileTheCarDrivesTurnsAndBrakes) {
    SceneObject& taxi = car("taxi", {0, 0, -30});
    step();
    SceneObject* driver = taxi.child(6);
    const Vec3 seat = driver->local_position();
    EXPECT_EQ(driver->local_scale(), Vec3(1, 0.7f, 1));
    auto* body = taxi.get_component<CarBody>();
    // The AI brakes a car that has no circuit, so it is switched off to leave the body to the
    // commands below.
    taxi.get_component<AiDriving>()->set_enabled(false);
    const CarCommand phases[] = {{0, 1, 0, 0}, {1, 0.5f, 0, 0}, {-1, 0.5f, 0, 0}, {0, 0, -1, 0}};
    float farthest = 0;
    for (const CarCommand& command : phases)
        for (int i = 0; i < 120; ++i) {
            body->move(command);
            step();
            // In the car's own space the car's travel and turning cancel out, so what remains is
            // the driver's slip from the seat, which must stay under 1 cm.
            const Vec3 off = taxi.inverse_transform_point(driver->position()) - seat;
            ASSERT_LT(glm::length(off), 0.01f) << "frame " << i;
            farthest = std::max(farthest, glm::length(taxi.position() - Vec3(0, 0, -30)));
        }
    EXPECT_GT(farthest, 10.0f);
}

TEST_F(DriverTest, ClimbsOutStepsTowardsMinusZRunsAndIsGone) {
    SceneObject& taxi = car("taxi", {0, 0, 10}, 90.0f);
    step();
    Ref<SceneObject> driver = taxi.child(6);
    auto* person = driver->get_component<person_in_car>();
    player_behaviour::person_in_car_is_destroyed = true;
    const double t0 = world.time_seconds();
    person->exit_the_car();
    EXPECT_FALSE(player_behaviour::person_in_car_is_destroyed);
    EXPECT_EQ(driver->local_scale(), Vec3(1.0f));
    Vec3 seated = driver->position();
    while (!person->is_running()) {
        // Read before each step, so after the loop it holds the place just before the frame that
        // started the run. The difference is that frame's jump: 2 units along world -z, although
        // the car is turned by 90 degrees.
        seated = driver->position();
        step();
        ASSERT_LT(world.time_seconds(), t0 + 4.18 + 0.1);
    }
    EXPECT_GE(world.time_seconds(), t0 + 4.18 - 1e-6);
    const Vec3 step_out = driver->position() - seated;
    EXPECT_NEAR(step_out.x, 0.0f, 1e-3f);
    EXPECT_NEAR(step_out.z, -2.0f, 1e-3f);

    run_until(t0 + 19.18 - 0.05);
    ASSERT_TRUE(driver);
    EXPECT_FALSE(player_behaviour::person_in_car_is_destroyed);
    EXPECT_GT(glm::length(driver->position() - seated), 3.0f) << "it ran";
    EXPECT_EQ(taxi.child(7)->name(), "entrance");
    run_until(t0 + 19.18 + 0.1);
    EXPECT_FALSE(driver);
    EXPECT_TRUE(player_behaviour::person_in_car_is_destroyed);
    EXPECT_TRUE(logged("destroyed :driver"));
    // With the driver gone its later siblings move up one slot: the entrance from 7 to 6, the
    // camera from 8 to 7.
    EXPECT_EQ(taxi.child(6)->name(), "entrance");
    EXPECT_EQ(taxi.child(7)->name(), "car camera");
}

TEST_F(DriverTest, TheStopperBrakesTheCarForGood) {
    SceneObject& taxi = car("taxi", {0, 0, 10});
    step();
    auto* ai = taxi.get_component<AiDriving>();
    taxi.get_component<stop_moving_car>()->stop_car();
    EXPECT_TRUE(ai->hand_brake_now);
    run_seconds(2);
    EXPECT_TRUE(ai->hand_brake_now);
    EXPECT_EQ(taxi.get_component<CarBody>()->command().hand_brake, 1.0f);
}

} // namespace
} // namespace toni::testing
