#pragma once

#include "platform/core/math.h"
#include "platform/input/keys.h"

#include <cstdint>
#include <vector>

namespace toni {

// The two axes the game reads by name.
enum class Axis : uint8_t { horizontal, vertical };
inline constexpr int k_axis_count = 2;

// One thing that happened on a device, or that a script or code makes happen. The input
// system takes every event in its input phase, in order.
struct InputEvent {
    enum class Kind : uint8_t {
        key_down, // `key` went down
        key_up,
        stick,        // a gamepad's left stick now stands at `value`: x right, y forward, -1..1
        pointer_down, // a finger (or the mouse) `pointer` touched the screen at `value`
        pointer_move,
        pointer_up,
        axis,             // scripted: `axis` set to value.x, -1..1
        button_down,      // scripted: the button of `axis` held
        button_up,        // scripted: the button of `axis` let go
        joystick_touch,   // a finger on the on-screen joystick, deflected by `value` (unit circle)
        joystick_release, // the finger leaves the on-screen joystick
    };

    Kind kind = Kind::key_down;
    Key key = Key::none;
    Axis axis = Axis::horizontal;
    int pointer = 0; // any id, the same from down to up
    // stick and axis: axis values; pointer_*: screen pixels, origin bottom-left, +y up;
    // joystick_touch: the deflection, x right, y up.
    Vec2 value{0.0f};

    static InputEvent key_event(Key key, bool down) {
        InputEvent e;
        e.kind = down ? Kind::key_down : Kind::key_up;
        e.key = key;
        return e;
    }
    static InputEvent pointer_event(Kind kind, int pointer, Vec2 screen_point) {
        InputEvent e;
        e.kind = kind;
        e.pointer = pointer;
        e.value = screen_point;
        return e;
    }
    static InputEvent stick_event(Vec2 value) {
        InputEvent e;
        e.kind = Kind::stick;
        e.value = value;
        return e;
    }
    static InputEvent joystick_event(bool touched, Vec2 deflection = Vec2(0.0f)) {
        InputEvent e;
        e.kind = touched ? Kind::joystick_touch : Kind::joystick_release;
        e.value = deflection;
        return e;
    }
};

// A source of device input: the window's keyboard, mouse, touch screen and gamepad. Headless
// runs have none.
class InputDevice {
public:
    virtual ~InputDevice() = default;
    // Appends what happened since the last call, oldest first. Called once a frame, in the
    // input phase; `out` keeps its storage from frame to frame.
    virtual void poll(std::vector<InputEvent>& out) = 0;
};

} // namespace toni
