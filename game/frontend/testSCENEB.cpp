#include "game/frontend/testSCENEB.h"

#include "game/player/stop_moving_car.h"
#include "platform/core/scene_object.h"
#include "platform/vehicles/player_driving.h"

namespace toni {

void testSCENEB::declare(TypeBuilder<testSCENEB>& t) {
    t.field("car_panel", &testSCENEB::car_panel)
        .required()
        .operation("test_now", &testSCENEB::test_now);
}

void testSCENEB::test_now() {
    // Each step needs what the car carries; without it the rest is not reached.
    auto* stopper = object().get_component<stop_moving_car>();
    if (!stopper) return;
    stopper->start_sequence(stopper->co_stop_car());
    if (!car_panel) return;
    car_panel->set_active(true);
    if (auto* driving = object().get_component<PlayerDriving>()) driving->set_enabled(true);
}

} // namespace toni
