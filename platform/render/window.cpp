/*
 * Opens an SDL window with an OpenGL context and turns SDL's event queue, keyboard state and
 * performance counter into flags and paced frames. Window::open does all the work that can fail
 * and hands back either a complete Window or nothing, so the other methods use the two handles
 * unchecked. A frame runs from poll_events, which refreshes the focus and close flags, to swap,
 * which shows the picture and waits. The remembered key states are shared by poll_events and
 * outside callers of key_pressed.
 */
#include "platform/render/window.h"

#include "platform/render/gl.h"

#include <SDL.h>
#include <cstdlib>

namespace toni {

namespace {

SDL_Window* sdl(void* w) {
    return static_cast<SDL_Window*>(w);
}

} // namespace

// Each failure undoes the steps before it, in reverse, since no Window exists yet whose destructor
// could do it.
std::unique_ptr<Window> Window::open(const WindowSettings& settings, std::string& error) {
#ifndef __EMSCRIPTEN__
    // No display at all: draw offscreen instead of failing (and skip the Wayland probe).
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // A display that is named but cannot be reached: offscreen, unless a driver was asked for.
        const std::string first = SDL_GetError();
        // The first error was saved above because the retry can replace SDL's message, and the
        // first one tells why the wanted display failed.
        if (std::getenv("SDL_VIDEODRIVER") || !SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen") ||
            SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = "cannot start SDL video: " + first;
            return nullptr;
        }
    }
    // The GL attributes must be set before the window is created: SDL chooses the window's pixel
    // format from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#else
    // The page's canvas, drawn through WebGL 2 (OpenGL ES 3.0).
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#endif
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    // With high-density drawing a 1280x720 window at scale 2 has 2560x1440 pixels, so viewports
    // must come from drawable_size, not from the settings.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* w =
        SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         settings.width, settings.height, flags);
    if (!w) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(w);
    if (!context) {
        error = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
        SDL_DestroyWindow(w);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it. Once the handles are
    // stored, the destructor owns them.
    std::unique_ptr<Window> window(new Window());
    window->window_ = w;
    window->context_ = context;
    window->fullscreen_ = settings.fullscreen;
    window->fps_cap_ = settings.fps_cap;
    // Some drivers (offscreen) cannot sync; the cap still paces the frames.
    SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);
    if (const auto* renderer = glGetString(GL_RENDERER))
        window->gl_renderer_ = reinterpret_cast<const char*>(renderer);
    if (const char* driver = SDL_GetCurrentVideoDriver()) window->video_driver_ = driver;
    // Starts the pacing clock here; from its initial 0 the first swap would measure a meaningless
    // frame time.
    window->last_swap_ = SDL_GetPerformanceCounter();
    return window;
}

// The context goes before its window, and both before the video subsystem they live in.
Window::~Window() {
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    SDL_DestroyWindow(sdl(window_));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::poll_events() {
    SDL_PumpEvents();
    // Only the window's own events: everything from SDL_KEYDOWN on is the input device's.
    SDL_Event events[32];
    int n;
    // Takes up to 32 events a round until none are left. The upper bound is inclusive, hence the
    // minus one.
    while ((n = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_KEYDOWN - 1)) > 0) {
        for (int i = 0; i < n; ++i) {
            const SDL_Event& e = events[i];
            if (e.type == SDL_QUIT) close_requested_ = true;
            if (e.type != SDL_WINDOWEVENT) continue;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focused_ = false;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused_ = true;
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) close_requested_ = true;
        }
    }
    // This uses up F11's press: a later key_pressed(Key::f11) in the same frame finds the key
    // already down and returns false.
    if (key_pressed(Key::f11)) toggle_fullscreen();
}

bool Window::key_pressed(Key key) {
    // Relies on Key listing f1 to f12 in a row: f11 gives k = 10, any key outside the run is
    // turned away below.
    const int k = static_cast<int>(key) - static_cast<int>(Key::f1);
    if (k < 0 || k >= 12) return false;
    const int scancode = SDL_SCANCODE_F1 + k; // F1..F12 are consecutive scancodes
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    const bool down = scancode < count && keys[scancode];
    const bool pressed = down && !function_keys_down_[k];
    // Stored on every call, pressed or not; without the release being seen here, the next press
    // would not count.
    function_keys_down_[k] = down;
    return pressed;
}

void Window::idle(double seconds) {
    SDL_Delay(static_cast<Uint32>(seconds * 1000.0));
}

Vec2 Window::drawable_size() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(sdl(window_), &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

void Window::toggle_fullscreen() {
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(sdl(window_), fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Window::swap() {
    SDL_GL_SwapWindow(sdl(window_));
    uint64_t now = SDL_GetPerformanceCounter();
    if (fps_cap_ > 0) {
        // Ticks per frame. At 1,000,000,000 ticks a second and a cap of 60 that is 16,666,666; if
        // 10,000,000 have passed, the delay is 6 ms, rounded down.
        const uint64_t frame = SDL_GetPerformanceFrequency() / static_cast<uint64_t>(fps_cap_);
        if (now - last_swap_ < frame) {
            SDL_Delay(static_cast<Uint32>((frame - (now - last_swap_)) * 1000 /
                                          SDL_GetPerformanceFrequency()));
            now = SDL_GetPerformanceCounter();
        }
    }
    // Read again after the wait, so the sleep belongs to this frame and a late frame is not made
    // up by shortening later ones.
    last_swap_ = now;
}

} // namespace toni
