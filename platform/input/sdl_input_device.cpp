/*
 * Drains SDL's input events each poll and turns them into the platform's InputEvents. translate()
 * maps keyboard keys and pad buttons to Keys, and mouse and fingers to numbered pointers in
 * drawable pixels with y upwards. State kept between polls gives single events their meaning:
 * whether the mouse is down, which slot each finger holds, and the last stick position, shared by
 * all open controllers. Mouse and touch each drop the copies SDL makes from the other, so one
 * touch is not heard twice.
 */
#include "platform/input/sdl_input_device.h"

#include "platform/core/log.h"

#include <SDL.h>

#include <algorithm>

namespace toni {
namespace {

using Kind = InputEvent::Kind;

Key key_of(SDL_Keycode code) {
    if ((code >= SDLK_a && code <= SDLK_z) || (code >= SDLK_0 && code <= SDLK_9))
        return static_cast<Key>(code); // SDL's keycodes for these are their characters
    // Both runs are consecutive, so the distance from F1 carries over: F5 is 4 past it and gives
    // 140 + 4 = 144, Key::f5.
    if (code >= SDLK_F1 && code <= SDLK_F12)
        return static_cast<Key>(static_cast<int>(Key::f1) + (code - SDLK_F1));
    switch (code) {
    case SDLK_SPACE:
        return Key::space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Key::enter;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: // the phone's back key
        return Key::escape;
    case SDLK_TAB:
        return Key::tab;
    case SDLK_BACKSPACE:
        return Key::backspace;
    case SDLK_UP:
        return Key::up;
    case SDLK_DOWN:
        return Key::down;
    case SDLK_LEFT:
        return Key::left;
    case SDLK_RIGHT:
        return Key::right;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return Key::shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return Key::control;
    default:
        return Key::none;
    }
}

// The pad's buttons press the keys the keyboard uses for the same actions.
Key key_of(SDL_GameControllerButton button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return Key::space; // jump
    case SDL_CONTROLLER_BUTTON_B:
        return Key::f; // punch
    case SDL_CONTROLLER_BUTTON_X:
        return Key::control; // shoot
    case SDL_CONTROLLER_BUTTON_Y:
        return Key::e; // take or leave a car
    case SDL_CONTROLLER_BUTTON_START:
    case SDL_CONTROLLER_BUTTON_BACK:
        return Key::escape; // pause
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return Key::up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return Key::down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return Key::left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return Key::right;
    default:
        return Key::none;
    }
}

float stick_value(Sint16 raw) {
    // The raw range is lopsided: -32768 / 32767 falls just below -1, so it is clamped.
    return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
}

} // namespace

SdlInputDevice::SdlInputDevice(Vec2 fallback_screen) : fallback_screen_(fallback_screen) {
    controllers_.reserve(4);
    // Remembered because SDL counts subsystem starts: the destructor may give back only a start
    // that succeeded.
    subsystems_ = SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) == 0;
    if (!subsystems_) log_error(std::string("input: no game controllers (") + SDL_GetError() + ")");
}

SdlInputDevice::~SdlInputDevice() {
    // Controllers must be closed before their subsystem is shut down.
    for (void* c : controllers_) SDL_GameControllerClose(static_cast<SDL_GameController*>(c));
    if (subsystems_) SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
}

void SdlInputDevice::poll(std::vector<InputEvent>& out) {
    SDL_PumpEvents();
    SDL_Event batch[32];
    for (;;) {
        // Takes only the range from keyboard to gesture events; window and quit events stay queued
        // for whoever handles them.
        const int n = SDL_PeepEvents(batch, 32, SDL_GETEVENT, SDL_KEYDOWN, SDL_MULTIGESTURE);
        for (int i = 0; i < n; ++i) translate(&batch[i], out);
        // A full batch may mean more are waiting, so it asks again; a short one means the queue is
        // empty.
        if (n < 32) break;
    }
}

// Mouse positions come in window units, but pointers are in drawable pixels. A window of 800 by
// 600 with a drawable of 1600 by 1200 gives a scale of 2 on both axes. Without a usable window or
// size, the fallback screen stands in.
SdlInputDevice::WindowScale SdlInputDevice::window_scale(uint32_t window_id) const {
    WindowScale s;
    s.drawable = fallback_screen_;
    SDL_Window* window = window_id ? SDL_GetWindowFromID(window_id) : nullptr;
    if (!window) return s;
    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    if (w <= 0 || h <= 0 || dw <= 0 || dh <= 0) return s;
    s.drawable = Vec2(static_cast<float>(dw), static_cast<float>(dh));
    s.scale = Vec2(static_cast<float>(dw) / static_cast<float>(w),
                   static_cast<float>(dh) / static_cast<float>(h));
    return s;
}

// A finger's pointer number: a free slot when it goes down, its slot until it goes up; -1 for
// a finger that never went down here, or one more than the slots hold.
int SdlInputDevice::finger_pointer(int64_t touch, int64_t id, bool down) {
    // Matched on touch device and finger id together, as an id alone may repeat on another device.
    // A finger already known keeps its slot even if it goes down again.
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (fingers_[i].in_use && fingers_[i].touch == touch && fingers_[i].id == id)
            return k_first_finger + static_cast<int>(i);
    if (!down) return -1;
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (!fingers_[i].in_use) {
            fingers_[i] = {true, touch, id};
            return k_first_finger + static_cast<int>(i);
        }
    return -1;
}

void SdlInputDevice::translate(const void* sdl_event, std::vector<InputEvent>& out) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdl_event);
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Holding a key makes SDL repeat the down event; only the first passes.
        if (e.key.repeat) return;
        const Key key = key_of(e.key.keysym.sym);
        if (key != Key::none) out.push_back(InputEvent::key_event(key, e.type == SDL_KEYDOWN));
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION: {
        // Motion and button events have the same layout up to this field, so reading it through
        // e.button serves both.
        if (e.button.which == SDL_TOUCH_MOUSEID) return; // the finger's own events come too
        const bool motion = e.type == SDL_MOUSEMOTION;
        if (!motion && e.button.button != SDL_BUTTON_LEFT) return;
        // A mouse moving with no button down is not a pointer; only drags are reported.
        if (motion && !mouse_down_) return;
        // A release whose press was not taken here has nothing to end.
        if (e.type == SDL_MOUSEBUTTONUP && !mouse_down_) return;
        const WindowScale s = window_scale(motion ? e.motion.windowID : e.button.windowID);
        const float x = static_cast<float>(motion ? e.motion.x : e.button.x) * s.scale.x;
        const float y = static_cast<float>(motion ? e.motion.y : e.button.y) * s.scale.y;
        // SDL counts y from the top. At scale 2 and height 1200, a mouse y of 100 becomes 200 and
        // then 1000 from the bottom.
        const Vec2 point(x, s.drawable.y - y);
        const Kind kind = motion                          ? Kind::pointer_move
                          : e.type == SDL_MOUSEBUTTONDOWN ? Kind::pointer_down
                                                          : Kind::pointer_up;
        mouse_down_ = kind != Kind::pointer_up;
        out.push_back(InputEvent::pointer_event(kind, k_mouse_pointer, point));
        return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const SDL_TouchFingerEvent& f = e.tfinger;
        if (f.touchId == SDL_MOUSE_TOUCHID) return; // the mouse's own events come too
        const int pointer = finger_pointer(f.touchId, f.fingerId, e.type == SDL_FINGERDOWN);
        // Also drops the movement and release of a finger that found no slot when it went down.
        if (pointer < 0) return;
        const WindowScale s = window_scale(f.windowID);
        // Finger positions are fractions of the window, so they are multiplied by the drawable
        // size without the scale: y 0.25 of 1200 gives 900 from the bottom.
        const Vec2 point(f.x * s.drawable.x, (1.0f - f.y) * s.drawable.y);
        const Kind kind = e.type == SDL_FINGERDOWN     ? Kind::pointer_down
                          : e.type == SDL_FINGERMOTION ? Kind::pointer_move
                                                       : Kind::pointer_up;
        // The slot is free for the next finger at once; this release still carries the old number.
        if (kind == Kind::pointer_up) fingers_[pointer - k_first_finger].in_use = false;
        out.push_back(InputEvent::pointer_event(kind, pointer, point));
        return;
    }
    case SDL_CONTROLLERDEVICEADDED:
        // Here `which` is a device index, while in the removal event below it is an instance id,
        // hence the different lookups.
        if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
            controllers_.push_back(c);
        } else {
            log_error(std::string("input: a game controller could not be opened (") +
                      SDL_GetError() + ")");
        }
        return;
    case SDL_CONTROLLERDEVICEREMOVED: {
        SDL_GameController* c = SDL_GameControllerFromInstanceID(e.cdevice.which);
        const auto it = std::find(controllers_.begin(), controllers_.end(), c);
        if (!c || it == controllers_.end()) return;
        SDL_GameControllerClose(c);
        controllers_.erase(it);
        // Waits for the last pad to go, because stick_ does not tell which pad pushed it.
        if (controllers_.empty() && stick_ != Vec2(0.0f)) {
            stick_ = Vec2(0.0f); // a pad pulled out mid-push lets go of the stick
            out.push_back(InputEvent::stick_event(stick_));
        }
        return;
    }
    case SDL_CONTROLLERAXISMOTION: {
        // SDL reports one axis at a time, so the other half is carried over from the last position
        // to make a whole stick event.
        Vec2 stick = stick_;
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
            stick.x = stick_value(e.caxis.value);
        else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
            stick.y = -stick_value(e.caxis.value); // SDL's y grows towards the player
        else
            return;
        // Raw values that change nothing make no event.
        if (stick == stick_) return;
        stick_ = stick;
        out.push_back(InputEvent::stick_event(stick_));
        return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const Key key = key_of(static_cast<SDL_GameControllerButton>(e.cbutton.button));
        if (key != Key::none)
            out.push_back(InputEvent::key_event(key, e.type == SDL_CONTROLLERBUTTONDOWN));
        return;
    }
    default:
        return; // joystick, gesture and other input events: the controller ones cover pads
    }
}

} // namespace toni
