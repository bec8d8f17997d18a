#pragma once

#include "platform/core/math.h"

#include <cstdint>
#include <span>
#include <vector>

namespace toni {

class World;

// Where a debug line belongs: the game's debug rays, or the editor drawing a behaviour offers.
enum class DebugDrawKind { ray, editor_line };

// One recorded line: from `origin` along `direction` (its length is the line's length).
struct DebugLine {
    Vec3 origin{0.0f};
    Vec3 direction{0.0f};
    Color color{1.0f};
    DebugDrawKind kind = DebugDrawKind::ray;
    uint64_t frame = 0;  // the frame it was drawn in
    int64_t expires = 0; // game-time ticks after which it goes (a line lasts one frame at least)
};

// The colours the game's debug lines use.
namespace debug_color {
inline constexpr Color k_red{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color k_green{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color k_blue{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color k_yellow{1.0f, 0.92f, 0.016f, 1.0f};
inline constexpr Color k_cyan{0.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color k_white{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color k_black{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color k_gray{0.5f, 0.5f, 0.5f, 1.0f};
} // namespace debug_color

// The debug lines of one world. Lines only have an effect on a window's debug overlay, which
// draws what the list holds after the frame; tests read it the same way. Each frame starts by
// dropping the lines whose time is over, so that a line drawn with no duration lives exactly
// one frame. The list keeps its storage, so steady drawing allocates nothing.
class DebugDraw {
public:
    void add(const DebugLine& line) { lines_.push_back(line); }
    // Every line still shown, in drawing order.
    std::span<const DebugLine> lines() const { return lines_; }
    // Called by the world as a frame begins, with the frame's number and game time.
    void begin_frame(uint64_t frame, int64_t now);

private:
    std::vector<DebugLine> lines_;
};

// A debug ray in `world`, shown for `duration` seconds of game time (0: this frame only).
void debug_draw_ray(World& world, const Vec3& origin, const Vec3& direction, const Color& color,
                    float duration = 0.0f);
// An editor line (the drawing a behaviour offers its object's editor view), this frame only.
void debug_draw_editor_line(World& world, const Vec3& origin, const Vec3& direction,
                            const Color& color);

} // namespace toni
