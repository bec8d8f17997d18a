#pragma once

#include "platform/core/component.h"
#include "platform/core/registry.h"

#include <string>

namespace toni {

class InputSystem;

// An on-screen button on an axis, on a UI element (RectTransform). The buttons that name the
// same axis are a pair (throttle and brake, steer left and right) and share its value: while a
// finger holds one, the value moves towards that button's axis_value at its response speed;
// when the last finger lets go, it goes back to 0 at the return speed. An axis named
// "Horizontal" or "Vertical" feeds that axis of the input system.
class TouchButton : public Component {
public:
    std::string axis_name = "Horizontal"; // "axis_name": the axis this button moves
    float axis_value = 1.0f;              // "axis_value", -1..1: where holding it takes the axis
    float response_speed = 3.0f;          // "response_speed", axis units per second
    float return_to_centre_speed = 3.0f;  // "return_to_centre_speed", axis units per second

    TouchButton() = default;

    static void declare(TypeBuilder<TouchButton>& type);

    // Moves the pair's axis value towards `target` by at most response_speed times this
    // frame's delta, in one step; a return to 0 in progress stops.
    void help_switch_me(int target);

    bool pressed() const { return presses_ > 0; }
    float value() const; // the pair's axis value; 0 without an input system

protected:
    void on_enable() override;
    void on_disable() override;

private:
    friend class InputSystem;

    InputSystem* system_ = nullptr; // while enabled and active
    int presses_ = 0;               // fingers on it
    int axis_ = -1;                 // the input system's axis they hold, while pressed
};

} // namespace toni
