/*
 * Sets the hand brake flag on the AI driving component of its own object, which must have one,
 * either through the stop_car operation or directly.
 */
#include "game/player/stop_moving_car.h"

#include "platform/core/scene_object.h"
#include "platform/vehicles/ai_driving.h"

namespace toni {

void stop_moving_car::declare(TypeBuilder<stop_moving_car>& type) {
    type.operation("stop_car", &stop_moving_car::stop_car);
}

void stop_moving_car::stop_car() {
    start_sequence(co_stop_car());
}

Sequence stop_moving_car::co_stop_car() {
    object().get_component<AiDriving>()->hand_brake_now = true;
    co_await wait_seconds(0.01f);
}

} // namespace toni
