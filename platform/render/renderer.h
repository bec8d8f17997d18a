#pragma once

#include "platform/render/frame_view.h"
#include "platform/render/scene_instances.h"
#include "platform/render/screenshot.h"
#include "platform/render/ui_renderer.h"

#include <memory>
#include <string>

namespace toni {

class FrameTarget;
class SceneRenderer;
class Window;
class World;

// One drawn frame: the scene pass and the world's effects (into a multisample buffer when asked
// for, then resolved), then the UI pass over it, then the swap. Reads the world after its late
// update; tells the UI system the drawable size. Needs the window's GL context current for its
// whole life.
class Renderer {
public:
    // `msaa`: samples a pixel of the scene (1: none; 0: default_msaa for the window's GL; cut
    // to what the GL offers).
    explicit Renderer(Window& window, int msaa = 1);
    ~Renderer();

    // Draws the frame (the scene, then the UI over it) into the back buffer without showing it
    // (a screenshot may follow).
    const FrameView& render(World& world, double real_dt);
    // The scene pass alone, resolved into the back buffer, for checks of what the UI pass adds.
    const FrameView& render_scene(World& world, double real_dt);
    void present();
    // What render() drew, top row first.
    Pixels pixels() const;
    bool save_screenshot(const std::string& path) const;

    // What the last scene pass drew.
    const SceneInstances& instances() const;
    int msaa() const;                // samples a pixel the scene is drawn with
    size_t scene_draw_calls() const; // the last scene pass's, its shadow map's among them
    UiRenderer& ui() { return ui_; }

private:
    void draw_scene(World& world, double real_dt); // into the target, unresolved

    Window& window_;
    std::unique_ptr<SceneRenderer> scene_; // keeps GL headers out of this header
    std::unique_ptr<FrameTarget> target_;
    UiRenderer ui_;
    FrameView view_;
};

} // namespace toni
