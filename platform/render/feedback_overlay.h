#pragma once

#include "platform/core/math.h"
#include "platform/ui/ui_system.h"

#include <string>
#include <vector>

struct ImDrawList;
struct ImFont;

namespace toni {

class FeedbackBoard;
class World;
struct FrameView;

// Where the world's effects and the HUD's answers go on screen, for checks of what is drawn.
struct FeedbackPlacement {
    bool arrow_shown = false;
    Vec2 arrow_centre{0.0f};  // pixels, top-left origin
    float arrow_angle = 0.0f; // radians clockwise from straight up (straight ahead)
    bool health_bar_shown = false;
    float health_bar_left = 0.0f, health_bar_right = 0.0f; // pixels
    bool banner_shown = false;
    bool objective_shown = false;
};

// What the game's feedback board says, drawn over the scene: the effects in the world (the
// muzzle flash and tracer of a shot, the flash on a soldier hit, a punch's impact, a pickup's
// sparkle, the mark over a soldier that gives chase) projected through the camera, each vertex
// with its depth so that the scene's depth test hides what stands behind a wall; with the HUD, the
// health bar beside the heart; over the game, the objective line with its arrow and the player's
// hurt flash at the screen's edges; and the banner over everything. Effects last a fixed game time
// from their event, so a paused game holds them.
class FeedbackOverlay {
public:
    // The world's effects, in pixels; `z` gets the normalised device depth of every vertex
    // added to `list`.
    void draw_world(ImDrawList& list, std::vector<float>& z, const World& world,
                    const FrameView& view);
    void begin_frame();
    // Right after the UI item the board names as the health's anchor (the heart's label), so
    // that whatever the UI draws later (menus, panels) covers it. `ui_to_pixels` is the UI's
    // scale.
    void draw_health_bar(ImDrawList& list, const World& world, const FrameView& view,
                         const UiDrawItem& anchor, Vec2 ui_to_pixels);
    // The objective line and its arrow: right after the health's anchor too, but under a modal
    // panel's backdrop when one is drawn before the anchor (the pause menu dims the game).
    void draw_objective(ImDrawList& list, const World& world, const FrameView& view, ImFont& font);
    // Over the UI, or under a modal panel's backdrop: a paused game holds the flash, which
    // must not lie over the menu.
    void draw_hurt(ImDrawList& list, const World& world, const FrameView& view);
    // Over the whole UI.
    void draw_banner(ImDrawList& list, const World& world, const FrameView& view, ImFont& font);

    const FeedbackPlacement& placement() const { return placement_; }

private:
    // Reading-order text shaped for drawing when it is right to left; kept until it changes.
    struct Shaped {
        std::string source, drawn;
        const std::string& get(const std::string& text, bool right_to_left);
    };

    Shaped objective_, banner_;
    FeedbackPlacement placement_;
};

} // namespace toni
