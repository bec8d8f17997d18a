/*
 * Records lines in the world's list, stamped with the current frame and game time, and prunes that
 * list.
 */
#include "platform/core/debug_draw.h"

#include "platform/core/world.h"

#include <algorithm>

namespace toni {

void DebugDraw::begin_frame(uint64_t frame, int64_t now) {
    // Both tests must hold. A ray of duration 0 drawn in frame 10 at tick 500 survives
    // begin_frame(10, 500) and goes at frame 11, even if time stands still.
    std::erase_if(lines_, [&](const DebugLine& l) { return l.frame < frame && l.expires <= now; });
}

void debug_draw_ray(World& world, const Vec3& origin, const Vec3& direction, const Color& color,
                    float duration) {
    world.debug_draw().add({origin, direction, color, DebugDrawKind::ray, world.frame_count(),
                            world.now_ticks() + seconds_to_ticks(duration)});
}

void debug_draw_editor_line(World& world, const Vec3& origin, const Vec3& direction,
                            const Color& color) {
    world.debug_draw().add({origin, direction, color, DebugDrawKind::editor_line,
                            world.frame_count(), world.now_ticks()});
}

} // namespace toni
