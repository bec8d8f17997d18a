/*
 * Looks for the player with a fixed set of numbered raycasts and starts the soldier's chase on the
 * first sighting. plan_queries registers the frame's rays ahead of time, and update then reads the
 * same rays through Can_See_invader, so both build them from the same helpers. man1_behaviour's
 * stop_patrol_start_chase is the shared switch: update sets it, and looking reads it to stop both
 * planning and casting.
 */
#include "game/npc/EnemyVisibility.h"

#include "game/npc/man1_behaviour.h"
#include "platform/core/debug_draw.h"
#include "platform/core/feedback.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/queries.h"

#include <array>

namespace toni {

namespace {

// Offsets added to the world x of the forward vector, for rays 2 to 7.
constexpr std::array<float, EnemyVisibility::k_fan_rays - 1> k_fan_offsets{0.5f,  1.0f,  1.5f,
                                                                           -0.5f, -1.0f, -1.5f};

// Rays 8 to 23, fixed world directions. The two along world x are cast twice each.
const std::array<Vec3, EnemyVisibility::k_ring_rays> k_ring{{
    {-1.6f, 0, 0},
    {-1.1f, 0, 0.5f},
    {-0.6f, 0, 1},
    {-0.1f, 0, 1.5f},
    {1.6f, 0, 0},
    {1.1f, 0, -0.5f},
    {0.6f, 0, -1},
    {0.1f, 0, -1.5f},
    {1.6f, 0, 0},
    {1.1f, 0, 0.5f},
    {0.6f, 0, 1},
    {0.1f, 0, 1.5f},
    {-1.6f, 0, 0},
    {-1.1f, 0, -0.5f},
    {-0.6f, 0, -1},
    {-0.1f, 0, -1.5f},
}};

// The colour of ray `number` (from 1) when it does not see the player.
Color unseen_color(int number, bool blocked) {
    // Rays 2 to 5 are black and 6 and 7 gray whether or not they hit something; only ring rays,
    // from 8 on, show by colour whether they were blocked.
    if (number == 1) return debug_color::k_yellow;
    if (number <= 5) return debug_color::k_black;
    if (number <= EnemyVisibility::k_fan_rays) return debug_color::k_gray;
    return blocked ? debug_color::k_blue : debug_color::k_green;
}

} // namespace

void EnemyVisibility::declare(TypeBuilder<EnemyVisibility>& t) {
    t.field("player_mask", &EnemyVisibility::player_mask)
        .operation("gizmos_front_visibilty", &EnemyVisibility::gizmos_front_visibilty)
        .operation("gizmos_nearby_cycle", &EnemyVisibility::gizmos_nearby_cycle);
}

Vec3 EnemyVisibility::eye_point() const {
    const Vec3 p = object().position();
    return {p.x, k_eye_height, p.z};
}

Vec3 EnemyVisibility::fan_forward() const {
    return object().forward() * k_fan_length;
}

void EnemyVisibility::on_enable() {
    // One slot is reserved per ray, 23 in all. Ray number n uses slot n - 1 both when planned and
    // when read.
    join_planning(world(), k_fan_rays + k_ring_rays, PlanningPass::update, true);
}

void EnemyVisibility::on_disable() {
    leave_planning();
}

// plan_queries and update share this test, so rays are not planned for a soldier that will not
// read them. A true result also guarantees that man1_behaviour exists, which update relies on.
bool EnemyVisibility::looking() {
    const man1_behaviour* soldier = object().get_component<man1_behaviour>();
    return soldier && !soldier->stop_patrol_start_chase;
}

Vec3 EnemyVisibility::ray_direction(int number, const Vec3& forward) const {
    if (number == 1) return forward;
    // Ray 2 takes the first offset and ray 7 the last, hence the minus 2. The offset is along
    // world x: a forward of (0, 0, 15) gives ray 4 the direction (1.5, 0, 15).
    if (number <= k_fan_rays) return forward + Vec3(k_fan_offsets[number - 2], 0, 0);
    // Ray 8 maps to ring entry 0 and ray 23 to entry 15.
    return k_ring[number - 1 - k_fan_rays];
}

float EnemyVisibility::ray_length(int number) {
    return number <= k_fan_rays ? k_fan_length : k_ring_length;
}

// Slot, origin, direction, length and mask must match the raycast call in Can_See_invader, as the
// planned answer is meant for that exact ray. Change one and the other has to follow.
void EnemyVisibility::plan_queries() {
    if (!started() || !looking()) return;
    const Vec3 eye = eye_point(), forward = fan_forward();
    for (int number = 1; number <= k_fan_rays + k_ring_rays; ++number)
        plan_raycast(number - 1, eye, ray_direction(number, forward), ray_length(number),
                     player_mask);
}

void EnemyVisibility::update() {
    if (!looking()) return;
    if (!Can_See_invader()) return;
    // Setting the flag makes looking false from the next frame, so the chase feedback is posted
    // once per sighting and not again unless the flag is cleared.
    object().get_component<man1_behaviour>()->stop_patrol_start_chase = true;
    post_feedback(world(), FeedbackKind::chase, object().position(), Vec3(0.0f), object());
    log_debug("Start Chasing ||character is " + object().name());
}

bool EnemyVisibility::Can_See_invader() {
    World& w = world();
    const Vec3 eye = eye_point();
    const Vec3 forward = fan_forward();
    // Casts ray `number`; true when its nearest hit is the player.
    for (int number = 1; number <= k_fan_rays + k_ring_rays; ++number) {
        const Vec3 direction = ray_direction(number, forward);
        const auto hit = raycast(w, number - 1, eye, direction, ray_length(number), player_mask);
        // An object on player_mask standing in front of the player is the hit returned, so the tag
        // test fails and that ray does not see past it. A ray that meets nothing has no hit and is
        // tested first.
        if (hit && hit->collider->object().compare_tag("Player")) {
            debug_draw_ray(w, eye, direction * hit->distance, debug_color::k_red);
            return true;
        }
        debug_draw_ray(w, eye, direction, unseen_color(number, hit.has_value()));
    }
    return false;
}

void EnemyVisibility::gizmos_front_visibilty() {
    World& w = world();
    const Vec3 eye = eye_point();
    debug_draw_editor_line(w, eye, fan_forward(), debug_color::k_blue);
    const std::array<std::pair<Vec3, Color>, 6> lines{{
        {{15, 0, 1}, debug_color::k_yellow},
        {{15, 0, 1.5f}, debug_color::k_red},
        {{15, 0, 2.5f}, debug_color::k_cyan},
        {{15, 0, -1}, debug_color::k_green},
        {{15, 0, -1.5f}, debug_color::k_gray},
        {{15, 0, -2.5f}, debug_color::k_white},
    }};
    for (const auto& [direction, color] : lines) debug_draw_editor_line(w, eye, direction, color);
}

void EnemyVisibility::gizmos_nearby_cycle() {
    World& w = world();
    const Vec3 eye = eye_point();
    // The ring in groups of four, one colour a group.
    const std::array<Color, 4> colors{debug_color::k_cyan, debug_color::k_red,
                                      debug_color::k_yellow, debug_color::k_green};
    // Integer division groups the rays: 0 to 3 use the first colour and 12 to 15 the fourth. A
    // ring of more than 16 rays would need more colours.
    for (int i = 0; i < k_ring_rays; ++i) debug_draw_editor_line(w, eye, k_ring[i], colors[i / 4]);
}

} // namespace toni
