/*
 * Turns the two driving axes into one car command per fixed update.
 */
#include "platform/vehicles/player_driving.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/vehicles/car_body.h"

#include <algorithm>

namespace toni {

void PlayerDriving::fixed_update() {
    CarBody* car = object().get_component<CarBody>();
    if (!car) return;
    if (!input_) input_ = world().system<InputSystem>();
    const float steer = input_ ? input_->axis(Axis::horizontal) : 0.0f;
    const float pedal = input_ ? input_->axis(Axis::vertical) : 0.0f;
    // One axis serves both pedals: -0.4 gives throttle 0 and foot brake -0.4. Without an input
    // system the car is told to coast.
    car->move(steer, std::max(pedal, 0.0f), std::min(pedal, 0.0f), 0.0f);
}

} // namespace toni
