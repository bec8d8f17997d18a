/*
 * Draws a world into a frame target, resolves it and lays the interface on top, keeping the
 * resulting view for later calls. Both render methods share draw_scene(), and present() is a
 * separate step that swaps the window.
 */
#include "platform/render/renderer.h"

#include "platform/core/world.h"
#include "platform/render/frame_target.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/window.h"
#include "platform/ui/ui_system.h"

namespace toni {

// An msaa of zero or less selects a default based on the window's GL renderer.
Renderer::Renderer(Window& window, int msaa)
    : window_(window), scene_(std::make_unique<SceneRenderer>()),
      target_(std::make_unique<FrameTarget>(msaa > 0 ? msaa : default_msaa(window.gl_renderer()))) {
}

Renderer::~Renderer() = default;

void Renderer::draw_scene(World& world, double real_dt) {
    const Vec2 size = window_.drawable_size();
    // The interface gets the size before the scene is drawn, so both use the same one this frame.
    if (auto* ui = world.system<UiSystem>()) ui->set_screen_size(size);
    view_ = scene_->draw(world, size, target_->begin(size));
    view_.real_dt = real_dt;
}

const FrameView& Renderer::render_scene(World& world, double real_dt) {
    draw_scene(world, real_dt);
    target_->resolve();
    return view_;
}

const FrameView& Renderer::render(World& world, double real_dt) {
    draw_scene(world, real_dt);
    // World effects go in before the resolve and so become part of the resolved image; the
    // interface is drawn after it.
    ui_.draw_world_effects(world, view_);
    target_->resolve();
    ui_.draw(world, view_);
    return view_;
}

int Renderer::msaa() const {
    return target_->samples();
}

const SceneInstances& Renderer::instances() const {
    return scene_->instances();
}

size_t Renderer::scene_draw_calls() const {
    return scene_->draw_calls();
}

void Renderer::present() {
    window_.swap();
}

// The size is that of the last drawn view, so a frame must have been rendered first.
Pixels Renderer::pixels() const {
    return read_back_buffer(static_cast<int>(view_.drawable_size.x),
                            static_cast<int>(view_.drawable_size.y));
}

bool Renderer::save_screenshot(const std::string& path) const {
    return save_png(pixels(), path);
}

} // namespace toni
