#include "app/controls.h"

#include "platform/input/input_system.h"

namespace toni {

void bind_game_keys(InputSystem& input) {
    input.bind_key(Key::space, "Jump");
    input.bind_key(Key::f, "Punch");
    input.bind_key(Key::control, "Fire");
    // Only one of the two is shown at a time: on foot, or at the wheel.
    input.bind_key(Key::e, "Take car");
    input.bind_key(Key::e, "Leave car");
}

} // namespace toni
