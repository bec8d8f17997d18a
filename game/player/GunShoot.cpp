/*
 * Turns a call of the fire operation into one timed shot. Shoot checks the time gate and starts
 * shot, which shows the marker, closes the gate, plays the sound and the attack, and casts the
 * rays 0.01 s later through Can_See_target. That call records where the shot landed; late_update
 * reads the record to move the marker, and marker_timer hides it on its own schedule.
 */
#include "game/player/GunShoot.h"

#include "game/player/shot_marker.h"
#include "game/player/toni_animation.h"
#include "game/shared/shot_target.h"
#include "platform/core/debug_draw.h"
#include "platform/core/feedback.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/queries.h"

namespace toni {

void GunShoot::declare(TypeBuilder<GunShoot>& t) {
    t.field("fireRate", &GunShoot::fireRate)
        .field("gunEnd", &GunShoot::gunEnd)
        .field("target_canvas_ui", &GunShoot::target_canvas_ui)
        .field("beatable_mask", &GunShoot::beatable_mask)
        .operation("Shoot", &GunShoot::Shoot);
}

void GunShoot::start() {
    gunAudio = object().get_component<AudioSource>();
}

void GunShoot::late_update() {
    SceneObject* marker = target_canvas_ui.get();
    if (landed_ && marker && marker->active_self()) place_marker_over(world(), *marker, landed_at_);
}

void GunShoot::Shoot() {
    // Strictly later: at time 0, with nextFire 0, nothing fires.
    if (world().time() <= nextFire) return;
    log_debug("shoot");
    start_sequence(shot());
}

// A part that is absent ends the sequence at that point. Without a marker nextFire is left as it
// was; without a sound source or a toni_animation on the root the gate has already closed, but no
// ray is cast.
Sequence GunShoot::shot() {
    SceneObject* marker = target_canvas_ui.get();
    if (!marker) co_return;
    if (!marker->active_self()) marker->set_active(true);
    // With fireRate 0.25 a shot at 3.0 s sets 3.25, and Shoot refuses until the time is past 3.25.
    nextFire = world().time() + fireRate;
    if (!gunAudio) co_return;
    gunAudio->play();
    toni_animation* player = object().root().get_component<toni_animation>();
    if (!player) co_return;
    player->gun_attack();
    start_sequence(marker_timer());
    co_await wait_seconds(0.01f);
    Can_See_target();
}

Sequence GunShoot::marker_timer() {
    co_await wait_seconds(k_marker_seconds);
    // Looked up again after the wait, because the marker may have been destroyed or hidden in
    // those 20 s.
    SceneObject* marker = target_canvas_ui.get();
    if (marker && marker->active_self()) marker->set_active(false);
}

bool GunShoot::Can_See_target() {
    SceneObject* muzzle = gunEnd.get();
    if (!muzzle) return false;
    World& w = world();
    const Vec3 origin = muzzle->position();
    // A displacement of 15 units rather than a unit direction, so origin + a is the end of the
    // range. For a muzzle facing (0, 0, 1), a is (0, 0, 15) and b is (-0.5, 0, 15), about 2
    // degrees apart.
    const Vec3 a = muzzle->forward() * k_range;
    const Vec3 b(a.x - k_second_ray_shift, a.y, a.z);

    const auto first = physics::raycast(w, origin, a, k_range, beatable_mask);
    // The shot lands on what the first ray met, or at the end of its range.
    landed_ = true;
    landed_at_ = first ? first->point : origin + a;
    post_feedback(w, FeedbackKind::shot, origin, landed_at_);
    if (first && first->collider->object().compare_tag("Enemy")) {
        debug_draw_ray(w, origin, first->point - origin, debug_color::k_red);
        log_debug("Did Hit ");
        // An "Enemy" that is no soldier (a guard) takes nothing, and the shot ends there.
        auto* soldier = first->collider->object().get_component<ShotTarget>();
        if (!soldier) return false;
        soldier->take_shot();
        post_feedback(w, FeedbackKind::hit, first->point, Vec3(0.0f), first->collider->object());
        return true;
    }
    debug_draw_ray(w, origin, a, debug_color::k_blue);

    // Reached only when the first ray met nothing tagged "Enemy".
    const auto second = physics::raycast(w, origin, b, k_range, beatable_mask);
    if (second && second->collider->object().compare_tag("Enemy")) {
        debug_draw_ray(w, origin, second->point - origin, debug_color::k_red);
        auto* soldier = second->collider->object().get_component<ShotTarget>();
        if (!soldier) return false;
        soldier->take_shot();
        // Replaces the first ray's end, so the marker goes to the struck soldier; the shot
        // feedback has already gone out with the first ray's point.
        landed_at_ = second->point;
        post_feedback(w, FeedbackKind::hit, second->point, Vec3(0.0f), second->collider->object());
        log_debug("Did Hit ");
        return true;
    }
    debug_draw_ray(w, origin, b, debug_color::k_yellow);
    return false;
}

} // namespace toni
