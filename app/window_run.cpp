/*
 * Opens the window, then drives the world through a frame loop and turns the way the run ended
 * into an exit code. Each pass polls events, lets the autopilot act, steps the world by the real
 * time elapsed, renders, saves the screenshots that are due and presents. Closing, refusal,
 * mission and quit checks leave the loop before rendering, while the time limit is tested after
 * presenting, so the last timed frame is still shown and captured.
 */
#include "app/window_run.h"

#include "app/autopilot.h"
#include "app/options.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/input/sdl_input_device.h"
#include "platform/render/focus_pause.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>

namespace toni {

using Clock = std::chrono::steady_clock;

int run_window(World& world, const Options& options, Autopilot* autopilot) {
    WindowSettings settings;
    settings.width = options.width;
    settings.height = options.height;
    settings.fullscreen = options.fullscreen;
    settings.vsync = options.vsync;
    settings.fps_cap = options.fps_cap;
    std::string error;
    std::unique_ptr<Window> window = Window::open(settings, error);
    if (!window) {
        std::cerr << "toni: " << error << " (try --headless)\n";
        return 1;
    }
    // Declared after the window and therefore destroyed before it, so the window it was built on
    // outlives it.
    Renderer renderer(*window, options.msaa);
    world.system<InputSystem>()->add_device(
        std::make_unique<SdlInputDevice>(window->drawable_size()));

    auto screenshots = options.screenshots;
    // The loop below walks this copy with one forward-moving index, which needs ascending times.
    // The stable sort keeps requests for the same moment in the order given.
    std::stable_sort(screenshots.begin(), screenshots.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t next_screenshot = 0;
    int code = 0;
    FocusPause focus(world);
    // Time the game stands paused (time scale 0) counts towards --seconds as well, so that a
    // paused window still ends its run.
    double paused_seconds = 0;
    auto last = Clock::now();
    while (true) {
        window->poll_events();
        if (window->close_requested()) break;
        if (window->key_pressed(Key::f3)) renderer.ui().toggle_debug_overlay();
        if (options.focus_pause && focus.update(window->focused())) {
            Window::idle(0.05);
            last = Clock::now(); // the time away does not count
            continue;
        }
        const auto now = Clock::now();
        const double real_dt = std::chrono::duration<double>(now - last).count();
        last = now;
        if (autopilot) {
            autopilot->before_frame(world);
            if (!autopilot->refusal().empty()) {
                std::cerr << "toni: " << autopilot->refusal() << "\n";
                code = 2;
                break;
            }
            // Tested before the step, so the run ends on the frame after the mission completes; a
            // mission count of 0 turns this check off.
            if (options.missions > 0 && autopilot->last_completed_mission() >= options.missions)
                break;
        }
        world.step(real_dt);
        if (world.time_scale() == 0) paused_seconds += world.unscaled_delta_time();
        if (world.quit_requested()) {
            code = world.exit_code();
            break;
        }
        renderer.render(world, real_dt);
        // A loop rather than a single test, because one long frame can pass several requested
        // times: with requests at 1.0 and 1.1 and a frame ending at 1.2, both files get this same
        // picture.
        for (; next_screenshot < screenshots.size() &&
               screenshots[next_screenshot].first <= world.time_seconds() + paused_seconds;
             ++next_screenshot) {
            const std::string& path = screenshots[next_screenshot].second;
            if (renderer.save_screenshot(path))
                std::cout << "screenshot: " << path << std::endl;
            else
                code = 1;
        }
        renderer.present();
        if (options.seconds_given && world.time_seconds() + paused_seconds >= options.seconds)
            break;
    }
    return code;
}

} // namespace toni
