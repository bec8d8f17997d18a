#pragma once

#include <memory>

namespace toni {

class World;
struct FrameView;
struct FeedbackPlacement;

// The UI pass: the world's UI tree (images by their sprites, filled images, labels with Arabic
// wrapped from their source), the minimap and the F3 debug overlay, drawn with Dear ImGui over
// whatever the scene pass drew. ImGui takes no input here: the input layer hands taps to the UI
// tree itself.
class UiRenderer {
public:
    UiRenderer(); // needs a current GL context; makes its own ImGui context and font atlas
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // Draws the UI tree of world's UiSystem, the minimap (when the scene has a player), and the
    // debug overlay when it is on. Reads the world only. GL state after: anything.
    void draw(World& world, const FrameView& view);
    // The feedback's effects in the world (muzzle flash, tracer, sparkles, marks), into the
    // scene's framebuffer before it is resolved, tested against its depth.
    void draw_world_effects(const World& world, const FrameView& view);
    void toggle_debug_overlay();
    bool debug_overlay() const;
    // Where the last frame put the feedback's arrow, bar and banner.
    const FeedbackPlacement& feedback() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace toni
