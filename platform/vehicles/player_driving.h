#pragma once

#include "platform/core/behaviour.h"

namespace toni {

class CarBody;
class InputSystem;

// The player's driving of the CarBody on the same object, each physics tick, from the axes
// "Horizontal" (steering) and "Vertical" (throttle up, foot brake and reverse down). The
// on-screen driving controls feed those axes with their touch buttons (throttle and brake on
// "Vertical", steer left and right on "Horizontal"); the keyboard and a gamepad feed them too.
// Disabled, it commands nothing: the car keeps the last command it was given.
class PlayerDriving : public Behaviour {
public:
    void fixed_update() override;

private:
    InputSystem* input_ = nullptr;
};

} // namespace toni
