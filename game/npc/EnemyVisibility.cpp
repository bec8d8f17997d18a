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

void EnemyVisibility::update() {
    man1_behaviour* soldier = object().get_component<man1_behaviour>();
    if (!soldier || soldier->stop_patrol_start_chase) return;
    if (!Can_See_invader()) return;
    soldier->stop_patrol_start_chase = true;
    post_feedback(world(), FeedbackKind::chase, object().position(), Vec3(0.0f), object());
    log_debug("Start Chasing ||character is " + object().name());
}

bool EnemyVisibility::Can_See_invader() {
    World& w = world();
    const Vec3 eye = eye_point();
    const Vec3 forward = fan_forward();
    // Casts ray `number`; true when its nearest hit is the player.
    auto sees = [&](int number, const Vec3& direction, float length) {
        const auto hit = physics::raycast(w, eye, direction, length, player_mask);
        if (hit && hit->collider->object().compare_tag("Player")) {
            debug_draw_ray(w, eye, direction * hit->distance, debug_color::k_red);
            return true;
        }
        debug_draw_ray(w, eye, direction, unseen_color(number, hit.has_value()));
        return false;
    };
    if (sees(1, forward, k_fan_length)) return true;
    for (int i = 0; i < k_fan_rays - 1; ++i)
        if (sees(2 + i, forward + Vec3(k_fan_offsets[i], 0, 0), k_fan_length)) return true;
    for (int i = 0; i < k_ring_rays; ++i)
        if (sees(1 + k_fan_rays + i, k_ring[i], k_ring_length)) return true;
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
    for (int i = 0; i < k_ring_rays; ++i) debug_draw_editor_line(w, eye, k_ring[i], colors[i / 4]);
}

} // namespace toni
