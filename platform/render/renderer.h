#pragma once

#include "platform/render/frame_view.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/screenshot.h"
#include "platform/render/ui_renderer.h"

#include <string>

namespace toni {

class Window;
class World;

// One drawn frame: the scene pass, then the UI pass over it, then the swap. Reads the world
// after its late update; tells the UI system the drawable size. Needs the window's GL context
// current for its whole life.
class Renderer {
public:
    explicit Renderer(Window& window);
    ~Renderer();

    // Draws the frame (the scene, then the UI over it) into the back buffer without showing it
    // (a screenshot may follow).
    const FrameView& render(World& world, double real_dt);
    // The scene pass alone, for checks of what the UI pass adds.
    const FrameView& render_scene(World& world, double real_dt);
    void present();
    // What render() drew, top row first.
    Pixels pixels() const;
    bool save_screenshot(const std::string& path) const;

    const SceneRenderer& scene() const { return scene_; }
    UiRenderer& ui() { return ui_; }

private:
    Window& window_;
    SceneRenderer scene_;
    UiRenderer ui_;
    FrameView view_;
};

} // namespace toni
