/*
 * Gives render tests a world with a window and renderer on it, and the means to judge what was
 * drawn. Services and game types are set up before the window opens; a test then starts a scene,
 * steps game time without drawing, and has shoot draw, read back and save a single frame. The free
 * functions check such pixels by count, by hue and against an expected daylight colour. If no
 * window opens, the renderer stays null and shoot returns empty pixels.
 */
#include "tests/render/support/render_world.h"

#include "game/register_game_types.h"
#include "game/state/game_state.h"
#include "platform/runtime/services.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace toni::testing {

RenderWorld::RenderWorld() {
    install_services(world);
    register_game_types();
    reset_game_state();

    WindowSettings settings;
    settings.width = k_width;
    settings.height = k_height;
    settings.vsync = false;
    settings.fps_cap = 0;
    std::string error;
    window = Window::open(settings, error);
    if (!window)
        ADD_FAILURE() << error;
    else
        renderer = std::make_unique<Renderer>(*window);
}

RenderWorld::~RenderWorld() {
    // The renderer was built on the window, so it has to go first.
    renderer.reset();
    window.reset();
}

void RenderWorld::start_scene(const std::string& name_or_index) {
    world.load_scene_now(name_or_index);
    step();
}

void RenderWorld::run_game_seconds(double seconds) {
    // The 1e-9 below absorbs rounding in the summed steps, which could otherwise cost an extra
    // frame.
    const double until = world.time_seconds() + seconds;
    while (world.time_seconds() < until - 1e-9) step();
}

Pixels RenderWorld::shoot(const std::string& name) {
    if (!renderer) return {};
    window->poll_events();
    renderer->render(world, frame_time);
    Pixels p = renderer->pixels();
    const std::filesystem::path dir = TONI_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (name + ".png")).string();
    if (save_png(p, path)) std::printf("screenshot: %s\n", path.c_str());
    renderer->present();
    return p;
}

int count_pixels(const Pixels& p, int x0, int y0, int x1, int y1,
                 const std::function<bool(Rgb)>& match) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += match(pixel(p, x, y)) ? 1 : 0;
    return n;
}

bool same_hue(Rgb px, const Color& color, float tolerance) {
    const Vec3 a(static_cast<float>(px.r), static_cast<float>(px.g), static_cast<float>(px.b));
    const Vec3 b(color.x, color.y, color.z);
    if (glm::length(a) < 20.0f) return false; // too dark to tell
    const Vec3 na = glm::normalize(a), nb = glm::normalize(b);
    // 0.57735 is 1/√3, the direction of every grey: (100, 100, 100) lies at about 0 from it and is
    // refused whatever the colour asked for.
    const float grey = glm::length(na - Vec3(0.57735f));
    return glm::length(na - nb) < tolerance && grey > 0.15f;
}

Color shown_by_day(const Color& color, float light) {
    constexpr float k_day_exposure = 0.9f;
    auto channel = [&](float c) {
        // Squaring and the later square root stand in for the sRGB curve. White in light 1 gives x
        // = 0.9, toned about 0.78, shown about 0.88.
        const float x = c * c * light * k_day_exposure;
        const float toned =
            std::clamp(x * (2.51f * x + 0.03f) / (x * (2.43f * x + 0.59f) + 0.14f), 0.0f, 1.0f);
        return std::sqrt(toned);
    };
    return {channel(color.x), channel(color.y), channel(color.z), color.w};
}

} // namespace toni::testing
