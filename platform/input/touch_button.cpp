/*
 * Ties an on-screen button to the world's input system while it is enabled; the axis value is read
 * and moved through that system by axis name, so no copy is kept here.
 */
#include "platform/input/touch_button.h"

#include "platform/core/world.h"
#include "platform/input/input_system.h"

namespace toni {

void TouchButton::declare(TypeBuilder<TouchButton>& type) {
    type.field("axis_name", &TouchButton::axis_name)
        .field("axis_value", &TouchButton::axis_value)
        .field("response_speed", &TouchButton::response_speed)
        .field("return_to_centre_speed", &TouchButton::return_to_centre_speed)
        .operation("help_switch_me", &TouchButton::help_switch_me);
}

void TouchButton::on_enable() {
    system_ = world().system<InputSystem>();
    if (system_) system_->add_button(*this);
}

void TouchButton::on_disable() {
    if (system_) system_->remove_button(*this);
    // With this cleared, help_switch_me() and value() look the system up on each call.
    system_ = nullptr;
}

void TouchButton::help_switch_me(int target) {
    // A hidden button (not registered) still moves its pair's axis.
    InputSystem* s = system_ ? system_ : world().system<InputSystem>();
    if (!s) return;
    // At 3 units a second and a 0.02 s frame, the step is at most 0.06.
    s->nudge(s->virtual_axis(axis_name), static_cast<float>(target),
             response_speed * world().delta_time());
}

float TouchButton::value() const {
    const InputSystem* s = system_ ? system_ : world().system<InputSystem>();
    return s ? s->virtual_axis_value(axis_name) : 0.0f;
}

} // namespace toni
