#pragma once

#include "platform/render/renderer.h"
#include "platform/render/screenshot.h"
#include "platform/render/window.h"
#include "tests/support/test_world.h"

#include <functional>
#include <memory>
#include <string>

namespace toni::testing {

// A test world with the runtime's services and every game type, and a 1280 x 720 window on it
// (through SDL's offscreen driver when there is no display). Game time runs headless-fast;
// only the frames a test looks at are drawn.
class RenderWorld : public TestWorld {
protected:
    static constexpr int k_width = 1280;
    static constexpr int k_height = 720;

    RenderWorld();
    ~RenderWorld() override;

    // Loads a scene by build index or name and runs the frame that starts it.
    void start_scene(const std::string& name_or_index);
    // Steps frames until `seconds` of game time have passed since now.
    void run_game_seconds(double seconds);
    // Draws one frame of the world and returns its pixels, top row first; saves them as
    // <build>/tests/render/screenshots/<name>.png and prints the path.
    Pixels shoot(const std::string& name);

    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
};

// Pixel reading for the checks.
struct Rgb {
    int r, g, b;
};
inline Rgb pixel(const Pixels& p, int x, int y) {
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4;
    return {p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]};
}
// Pixels inside the rectangle [x0, x1) x [y0, y1) for which `match` holds.
int count_pixels(const Pixels& p, int x0, int y0, int x1, int y1,
                 const std::function<bool(Rgb)>& match);
// True when the pixel's colour points the same way as `color` (0..1) and is not grey: lighting
// scales a surface's colour, it rarely turns it.
bool same_hue(Rgb pixel, const Color& color, float tolerance = 0.08f);
// How a surface of `color` (sRGB, as authored) shows on screen by day in `light` (the sun's and
// the sky's sum): the renderer lights in linear terms and brings the sum back through its
// filmic curve, which pales strong colours a little.
Color shown_by_day(const Color& color, float light = 1.0f);

} // namespace toni::testing
