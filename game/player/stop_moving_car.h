#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/core/sequence.h"

namespace toni {

// On a car's root: brakes the car's AI driving for good when the player takes the car.
class stop_moving_car : public Behaviour {
public:
    static void declare(TypeBuilder<stop_moving_car>& type);

    // Starts the stop sequence on this car.
    void stop_car();
    // Sets hand_brake_now of the AI driving on this object (nothing ever clears it), then waits
    // 0.01 s. The player's car entry starts it directly.
    Sequence co_stop_car();
};

} // namespace toni
