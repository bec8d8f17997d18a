#pragma once

#include "platform/core/math.h"
#include "platform/input/keys.h"

#include <memory>
#include <string>

namespace toni {

struct WindowSettings {
    int width = 1280; // pixels
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    int fps_cap = 60; // frames a second at most; 0: no cap
    std::string title = "Toni";
};

// The game's window with its OpenGL 3.3 core context (depth 24, double buffered). It takes only
// window events from SDL's queue (quit, focus, size); input events stay there for the input
// device. Without a display it opens through SDL's offscreen driver.
class Window {
public:
    // nullptr and a message in `error` when no window can be opened.
    static std::unique_ptr<Window> open(const WindowSettings& settings, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Pumps SDL's events and takes the window's own; F11 toggles fullscreen.
    void poll_events();
    bool close_requested() const { return close_requested_; }
    bool focused() const { return focused_; }
    // Pixels the GL context draws into (differs from the window size on high-density screens).
    Vec2 drawable_size() const;
    void toggle_fullscreen();
    bool fullscreen() const { return fullscreen_; }
    // Shows the back buffer, then waits out the rest of the frame when a cap is set.
    void swap();
    // True once each time a function key (F1..F12) goes down; reads the keyboard state, so the
    // key events stay queued for the input device. False for any other key.
    bool key_pressed(Key key);
    // Sleeps (the loop while the window has no focus).
    static void idle(double seconds);

    const std::string& gl_renderer() const { return gl_renderer_; }
    const std::string& video_driver() const { return video_driver_; }

private:
    Window() = default;

    void* window_ = nullptr;  // SDL_Window
    void* context_ = nullptr; // SDL_GLContext
    bool close_requested_ = false;
    bool focused_ = true;
    bool fullscreen_ = false;
    int fps_cap_ = 0;
    uint64_t last_swap_ = 0; // SDL performance counter
    bool function_keys_down_[12] = {};
    std::string gl_renderer_, video_driver_;
};

} // namespace toni
