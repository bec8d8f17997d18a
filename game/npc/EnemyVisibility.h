#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/layers.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"
#include "platform/physics/planned_queries.h"

namespace toni {

// A soldier's sight: every frame until its man1_behaviour chases, a fixed pattern of 23 rays
// from eye height looks for the player, and the first ray whose nearest hit is the player sets
// the soldier's stop_patrol_start_chase. The pattern is a narrow forward fan of 7 long rays and
// a short ring of 16 rays in fixed world directions; only colliders on player_mask are seen or
// block the view. The rays of a frame are planned, and answered in bulk before the update pass.
class EnemyVisibility : public Behaviour, private QueryPlanner {
public:
    LayerMask player_mask; // what the rays meet: the player and whatever should block the view

    // Eye height in world units, whatever the height the soldier stands at.
    static constexpr float k_eye_height = 0.5f;
    static constexpr float k_fan_length = 15.0f; // world units, rays 1 to 7
    static constexpr float k_ring_length = 1.6f; // world units, rays 8 to 23
    static constexpr int k_fan_rays = 7;
    static constexpr int k_ring_rays = 16;

    static void declare(TypeBuilder<EnemyVisibility>& t);

    void update() override;

    // Casts the rays in order and stops at the first that sees the player.
    bool Can_See_invader();
    // Editor drawing of the two parts of the pattern; nothing in play calls them.
    void gizmos_front_visibilty();
    void gizmos_nearby_cycle();

protected:
    void on_enable() override;
    void on_disable() override;

private:
    void plan_queries() override;
    // Whether this frame's update looks at all.
    bool looking();
    // Ray `number` (from 1): its direction, and its length.
    Vec3 ray_direction(int number, const Vec3& forward) const;
    static float ray_length(int number);
    Vec3 eye_point() const;
    // The soldier's forward axis in world space, at the fan's length.
    Vec3 fan_forward() const;
};

} // namespace toni
