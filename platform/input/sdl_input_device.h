#pragma once

#include "platform/core/math.h"
#include "platform/input/input_device.h"

#include <array>
#include <cstdint>
#include <vector>

namespace toni {

// The window's keyboard, mouse, touch screen and game controllers, through SDL's event queue.
// poll() pumps SDL's events and takes only the input ones (keys, mouse, joysticks and
// controllers, touch, gestures); the window's own events (quit, resizes, focus) stay queued for
// the window.
//
// Translation:
// - keys: letters, digits, space, enter, escape (and the phone's back key), tab, backspace, the
//   arrows, shift, control and F1..F12; repeats of a held key are dropped.
// - the mouse's left button: pointer k_mouse_pointer, in drawable pixels from the bottom-left
//   corner, +y up (window points scaled by the drawable size, for high-DPI screens).
// - fingers: pointers from k_first_finger on, each keeping its number from down to up.
// - game controllers (opened when plugged in, closed when pulled out): the left stick as stick
//   events (y forward = up on the stick), the D-pad as the arrows, and the buttons as the keys
//   of the game's actions: A space (jump), B f (punch), X control (shoot), Y e (take or leave a
//   car), Start and Back escape (pause).
class SdlInputDevice : public InputDevice {
public:
    static constexpr int k_mouse_pointer = 0;
    static constexpr int k_first_finger = 1;
    static constexpr int k_max_fingers = 10;

    // `fallback_screen`: the drawable size in pixels for events that name no window (pushed by
    // code, as tests do). Starts SDL's game-controller subsystem (and its events).
    explicit SdlInputDevice(Vec2 fallback_screen = Vec2(1280.0f, 720.0f));
    ~SdlInputDevice() override;
    SdlInputDevice(const SdlInputDevice&) = delete;
    SdlInputDevice& operator=(const SdlInputDevice&) = delete;

    void poll(std::vector<InputEvent>& out) override;

    int open_controllers() const { return static_cast<int>(controllers_.size()); }

private:
    struct Finger {
        bool in_use = false;
        int64_t touch = 0, id = 0; // SDL's touch device and finger ids
    };
    struct WindowScale {
        Vec2 drawable{0.0f}; // pixels
        Vec2 scale{1.0f};    // drawable pixels per window point
    };

    WindowScale window_scale(uint32_t window_id) const;
    int finger_pointer(int64_t touch, int64_t id, bool down);
    void translate(const void* sdl_event, std::vector<InputEvent>& out);

    Vec2 fallback_screen_;
    bool subsystems_ = false;
    bool mouse_down_ = false;
    Vec2 stick_{0.0f}; // the left stick, -1..1, y forward
    std::array<Finger, k_max_fingers> fingers_{};
    std::vector<void*> controllers_; // SDL_GameController handles
};

} // namespace toni
