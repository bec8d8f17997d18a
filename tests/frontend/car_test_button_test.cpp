/*
 * Checks what test_now() does to a car built from bare components. With a stop_moving_car beside
 * the button, the call sets the AI driver's hand brake, shows the car panel and enables
 * PlayerDriving; with none, panel and driving stay as they were. Each test steps one frame before
 * the call, which it makes directly instead of tapping through the UI.
 */
#include "game/frontend/testSCENEB.h"
#include "game/player/stop_moving_car.h"
#include "platform/runtime/services.h"
#include "platform/vehicles/ai_driving.h"
#include "platform/vehicles/player_driving.h"
#include "tests/support/test_world.h"

namespace toni {
namespace {

class CarTestButtonTest : public testing::TestWorld {
protected:
    CarTestButtonTest() { install_services(world); }
};

TEST_F(CarTestButtonTest, TestNowHoldsTheCarShowsTheControlsAndHandsOverTheWheel) {
    auto& panel = world.create_object("car_panel");
    panel.set_active(false);
    auto& car = world.create_detached("car", nullptr);
    auto& ai = car.add_component<AiDriving>();
    auto& driving = car.add_component<PlayerDriving>();
    // Panel and driving both begin switched off, so finding them on afterwards can only be the
    // work of test_now().
    driving.set_enabled(false);
    car.add_component<stop_moving_car>();
    auto& button = car.add_component<testSCENEB>();
    button.car_panel = panel;
    world.adopt(car);
    step();

    button.test_now();
    EXPECT_TRUE(ai.hand_brake_now); // the stop sequence's first step ran inside the call
    EXPECT_TRUE(panel.active_self());
    EXPECT_TRUE(driving.enabled());
}

TEST_F(CarTestButtonTest, WithoutAStopperNothingElseHappens) {
    auto& panel = world.create_object("car_panel");
    panel.set_active(false);
    auto& car = world.create_object("car");
    auto& driving = car.add_component<PlayerDriving>();
    driving.set_enabled(false);
    auto& button = car.add_component<testSCENEB>();
    button.car_panel = panel;
    step();
    button.test_now();
    EXPECT_FALSE(panel.active_self());
    EXPECT_FALSE(driving.enabled());
}

} // namespace
} // namespace toni
