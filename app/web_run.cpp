#include "app/window_run.h"

#include "app/autopilot.h"
#include "app/options.h"
#include "platform/animation/animator.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/input/sdl_input_device.h"
#include "platform/render/focus_pause.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string_view>

// The browser build's loop: one frame a call of the browser's frame callback, never blocking.
// The page reads the frame time (toni_web_frame_ms) and the state its tests look at
// (toni_web_controls, toni_web_shown), exported to JavaScript.

namespace toni {
namespace {

struct WebRun {
    World* world = nullptr;
    Options options;
    Autopilot* autopilot = nullptr;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<FocusPause> focus;
    double last_ms = 0;
    double frame_ms = 0; // the last frame's work, smoothed
    bool visible = true;
    bool first_frame = true;
    bool finished = false;
};

WebRun* g_run = nullptr;

// A hidden tab pauses play and sound (the browser stops calling the frame callback, but the
// sound would play on); the time away does not count.
EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* event, void* arg) {
    WebRun& run = *static_cast<WebRun*>(arg);
    run.visible = !event->hidden;
    if (run.options.focus_pause) run.focus->update(run.visible);
    run.last_ms = emscripten_get_now();
    return EM_FALSE;
}

void finish(WebRun& run, int code) {
    run.finished = true;
    emscripten_cancel_main_loop();
    std::printf("toni: finished with %d\n", code);
    std::fflush(stdout);
}

void frame(void* arg) {
    WebRun& run = *static_cast<WebRun*>(arg);
    if (run.finished) return;
    World& world = *run.world;
    run.window->poll_events();
    if (run.window->key_pressed(Key::f3)) run.renderer->ui().toggle_debug_overlay();
    const double now = emscripten_get_now();
    if (run.options.focus_pause && run.focus->update(run.visible)) return;
    const double real_dt = run.last_ms > 0 ? (now - run.last_ms) / 1000.0 : 1.0 / 60.0;
    run.last_ms = now;
    if (run.autopilot) {
        run.autopilot->before_frame(world);
        if (run.options.missions > 0 &&
            run.autopilot->last_completed_mission() >= run.options.missions)
            return finish(run, 0);
    }
    world.step(real_dt);
    if (world.quit_requested()) return finish(run, world.exit_code());
    run.renderer->render(world, real_dt);
    run.renderer->present();
    if (run.first_frame) {
        run.first_frame = false;
        std::printf("toni: first frame drawn\n");
        std::fflush(stdout);
    }
    const double work = emscripten_get_now() - now;
    run.frame_ms = run.frame_ms > 0 ? run.frame_ms * 0.9 + work * 0.1 : work;
    if (run.options.seconds_given && world.time_seconds() >= run.options.seconds) finish(run, 0);
}

} // namespace

int run_window(World& world, const Options& options, Autopilot* autopilot) {
    auto* run = new WebRun(); // lives as long as the page
    run->world = &world;
    run->options = options;
    run->autopilot = autopilot;
    WindowSettings settings;
    settings.width = options.width;
    settings.height = options.height;
    settings.fps_cap = 0; // the browser paces the frames
    std::string error;
    run->window = Window::open(settings, error);
    if (!run->window) {
        std::cerr << "toni: " << error << "\n";
        delete run;
        return 1;
    }
    run->renderer = std::make_unique<Renderer>(*run->window, options.msaa);
    world.system<InputSystem>()->add_device(
        std::make_unique<SdlInputDevice>(run->window->drawable_size()));
    run->focus = std::make_unique<FocusPause>(world);
    g_run = run;
    emscripten_set_visibilitychange_callback(run, EM_FALSE, on_visibility);
    // Does not return: main's locals stay in place while the page runs.
    emscripten_set_main_loop_arg(frame, run, 0, 1);
    return 0;
}

} // namespace toni

extern "C" {

EMSCRIPTEN_KEEPALIVE double toni_web_frame_ms() {
    return toni::g_run ? toni::g_run->frame_ms : 0.0;
}

// The game time, the controls as the game reads them this frame (the joystick's axes) and the
// clip the player's figure plays.
EMSCRIPTEN_KEEPALIVE const char* toni_web_controls() {
    static char text[160];
    text[0] = '\0';
    if (!toni::g_run) return text;
    const toni::InputSystem& input = *toni::g_run->world->system<toni::InputSystem>();
    std::snprintf(text, sizeof text, "time=%.3f Horizontal=%.2f Vertical=%.2f",
                  toni::g_run->world->time_seconds(), input.axis("Horizontal"),
                  input.axis("Vertical"));
    // What the player does: the clip the player's figure plays.
    if (toni::SceneObject* player = toni::g_run->world->find("Toni"))
        if (const auto* animator = player->get_component<toni::Animator>()) {
            std::strncat(text, " clip=", sizeof text - std::strlen(text) - 1);
            std::strncat(text, animator->current_clip_name().c_str(),
                         sizeof text - std::strlen(text) - 1);
        }
    return text;
}

// Whether the object at `path` ("Root/child/...", inactive ones included) is shown: 1 active,
// 0 inactive, -1 no such object. For the page's tests, which read the UI's state.
EMSCRIPTEN_KEEPALIVE int toni_web_shown(const char* path) {
    if (!toni::g_run) return -1;
    const std::string_view full(path);
    const size_t slash = full.find('/');
    const std::string_view root = full.substr(0, slash);
    for (toni::SceneObject* object : toni::g_run->world->roots()) {
        if (object->name() != root) continue;
        toni::SceneObject* found =
            slash == std::string_view::npos ? object : object->find_child(full.substr(slash + 1));
        if (found) return found->active_in_hierarchy() ? 1 : 0;
    }
    return -1;
}

} // extern "C"
