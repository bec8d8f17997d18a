/*
 * Moves the player from the input axes each frame and runs actions as timed sequences that raise
 * and drop animator parameters. The two share duo_animation: a sequence clears it, which stops
 * update() from moving the player or writing the idle and running parameters, and the paths that
 * end an action set it again. Attacks and hurts first pass through clip_gated_opening, which
 * decides from the current clip whether they play. Respawns leave the flag off or untouched, and
 * driving hands it back through co_exit_drive. start() must have found the animator, or update()
 * does nothing.
 */
#include "game/player/toni_animation.h"

#include "game/state/GameManager.h"
#include "platform/audio/sound_cue.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/physics/wall_clearance.h"

namespace toni {

void toni_animation::declare(TypeBuilder<toni_animation>& type) {
    type.operation("jump_from_idle", &toni_animation::jump_from_idle)
        .operation("jump_from_running", &toni_animation::jump_from_running)
        .operation("hand_attack", &toni_animation::hand_attack)
        .operation("gun_attack", &toni_animation::gun_attack)
        .operation("hit", &toni_animation::hit)
        .operation("hit_by_car", &toni_animation::hit_by_car)
        .operation("respawn", &toni_animation::respawn)
        .operation("respawn_from_carhit", &toni_animation::respawn_from_carhit)
        .operation("drive", &toni_animation::drive)
        .operation("exit_drive", &toni_animation::exit_drive)
        .operation("testing_keep_running", &toni_animation::testing_keep_running);
}

void toni_animation::start() {
    anim = object().get_component<Animator>();
    // The flag is static and so outlives this object; a new player must not start with the death
    // of an earlier one.
    GameManager::Player_is_Dead = false;
    input_ = world().system<InputSystem>();
    cue_source(object(), "footstep");
}

void toni_animation::set(std::string_view parameter, bool value) {
    if (Animator* a = anim.get()) a->set_bool(parameter, value);
}

bool toni_animation::reads(std::string_view parameter) const {
    const Animator* a = anim.get();
    return a && a->get_bool(parameter);
}

// The fallback is a static string, so the returned reference stays valid when there is no
// animator.
const std::string& toni_animation::current_clip() const {
    static const std::string none;
    const Animator* a = anim.get();
    return a ? a->current_clip_name() : none;
}

// ---- the per-frame tick

void toni_animation::update() {
    // Leaving here also skips the idle branch below, which would otherwise write running_idle in
    // the middle of a sequence.
    if (!duo_animation || !anim) return;
    const bool wants_to_move =
        (input_ && (input_->button("Horizontal") || input_->button("Vertical") ||
                    input_->joystick_moved())) ||
        keep_running;
    if (wants_to_move && !in_attack_mode && !in_death_mode) {
        // Written only when it reads false, so that the animator sees one change.
        if (!reads("idle_running")) {
            set("idle_running", true);
            set("running_idle", false);
        }
        const float dt = world().delta_time();
        // Scaling by the frame time keeps the speed independent of the frame rate: at full
        // deflection and 0.02 s this is a turn of 3 degrees and a step of 0.16 units.
        move_hor = (input_ ? input_->axis("Horizontal") : 0.0f) * dt * k_turn_rate;
        move_ver = (input_ ? input_->axis("Vertical") : 0.0f) * dt * k_walk_rate;
        SceneObject& self = object();
        // Zero steps leave the transform (and the body under it) untouched.
        if (move_hor != 0.0f) self.rotate(Vec3(0.0f, move_hor, 0.0f));
        if (move_ver != 0.0f) {
            // Read after the rotation above, so the step follows this frame's new heading; a
            // negative step walks backwards.
            Vec3 to = self.position() + self.forward() * move_ver;
            if (const auto* capsule = self.get_component<CapsuleCollider>())
                to = physics::clear_of_walls(world(), *capsule, to, LayerMask::all(), walls_);
            self.set_position(to);
        }
        // The absolute value makes backward steps count too. At full deflection, 8 units a second
        // against a stride of 2 gives a footfall about every 0.25 s. The distance is added even
        // when the vehicle flag mutes the sound.
        if (stride_.walked(std::abs(move_ver)) && !vechiles_animation)
            play_cue(self, "footstep", true, k_footstep_volume);
    } else if (!reads("running_idle")) {
        set("running_idle", true);
        set("idle_running", false);
    }
}

// ---- operations

void toni_animation::jump_from_idle() {
    start_sequence(co_jump("idle_jump"));
}

void toni_animation::jump_from_running() {
    start_sequence(co_jump("running_jump"));
}

void toni_animation::hand_attack() {
    start_sequence(co_attack("attack_hand", dur_attack_hand));
}

void toni_animation::gun_attack() {
    start_sequence(co_attack("attack_gun", dur_attack_gun));
}

void toni_animation::hit() {
    start_sequence(co_hit());
}

void toni_animation::hit_by_car() {
    // Written before the sequence starts, because co_hit_by_car chooses its ending from the health
    // once the clip is over.
    GameManager::Player_Health = 0;
    start_sequence(co_hit_by_car());
}

void toni_animation::respawn() {
    start_sequence(co_respawn());
}

void toni_animation::respawn_from_carhit() {
    start_sequence(co_respawn_from_carhit());
}

void toni_animation::drive() {
    start_sequence(co_drive());
}

void toni_animation::exit_drive() {
    start_sequence(co_exit_drive());
}

void toni_animation::testing_keep_running() {
    keep_running = !keep_running;
}

// ---- sequences

Sequence toni_animation::clip_gated_opening(bool& plays) {
    // Cleared first, so that the early return below also tells the caller not to play.
    plays = false;
    const std::string& start_clip = current_clip();
    if (start_clip.empty()) co_return; // no clip reported: nothing happens at all
    // Compared before the wait: start_clip is a reference, and the animator may be in another clip
    // afterwards.
    const bool from_idle = start_clip == idle_clip_title;
    duo_animation = false;
    if (start_clip == running_clip_title) {
        set("running_idle", true);
        set("idle_running", false);
    }
    co_await wait_seconds(0.01f);
    // From any other clip the player stands until a later sequence gives movement back.
    plays = from_idle;
}

Sequence toni_animation::co_attack(const char* parameter, float duration) {
    bool plays = false;
    co_await run(clip_gated_opening(plays));
    // A refused action leaves duo_animation as the opening left it: untouched when no clip was
    // reported, off when the player was in any clip but idle.
    if (!plays) co_return;
    set(parameter, true);
    co_await wait_seconds(duration);
    set("attack_idle", true);
    // The action's parameter stays up while attack_idle is raised, and both drop together after
    // this short wait. Movement returns about 0.02 s after the action's own duration.
    co_await wait_seconds(0.01f);
    set(parameter, false);
    set("attack_idle", false);
    duo_animation = true;
}

Sequence toni_animation::co_hit() {
    bool plays = false;
    co_await run(clip_gated_opening(plays));
    if (!plays) co_return;
    set("hurm", true);
    co_await wait_seconds(dur_hit);
    set("hurm", false);
    // Health is read only after the hurt clip, so damage taken during those 1.43 s can still turn
    // the hit into a death. The death path holds movement for about 0.01 + 1.43 + 2.9 = 4.34 s.
    if (GameManager::Player_Health <= 0) {
        set("die", true);
        co_await wait_seconds(dur_death);
        log_debug("TODO dead");
        set("die", false);
        duo_animation = true;
        co_return;
    }
    set("hurm_idle", true);
    co_await wait_seconds(0.01f);
    set("hurm_idle", false);
    duo_animation = true;
}

Sequence toni_animation::co_hit_by_car() {
    bool plays = false;
    co_await run(clip_gated_opening(plays));
    if (!plays) co_return;
    set("hurm_by_car", true);
    co_await wait_seconds(dur_hit_car);
    set("hurm_by_car", false);
    // hit_by_car() has already put the health at 0, so this branch is taken unless something
    // raised it during the clip. No separate death clip is asked for here.
    if (GameManager::Player_Health <= 0) {
        log_debug("TODO dead");
        duo_animation = true;
        co_return;
    }
    set("hurm_idle", true);
    co_await wait_seconds(0.01f);
    set("hurm_idle", false);
    duo_animation = true;
}

Sequence toni_animation::co_respawn() {
    const std::string& clip = current_clip();
    if (clip.empty()) co_return;
    // Decided before the wait for the same reason as in the opening; a player in another clip
    // loses movement but gets no respawn parameter.
    const bool dead = clip == die_clip_title;
    duo_animation = false; // and it stays off: the respawn gives no movement back
    if (!dead) co_return;
    set("respawn", true);
    co_await wait_seconds(0.001f);
    set("respawn", false);
}

Sequence toni_animation::co_respawn_from_carhit() {
    set("die", true);
    co_await wait_seconds(0.1f);
    set("respawn", true);
    set("die", false);
    co_await wait_seconds(0.2f);
    set("respawn", false);
}

Sequence toni_animation::co_drive() {
    duo_animation = false; // off for the whole ride: the car exit gives it back
    set("idle_running", true);
    set("running_idle", false);
    co_await wait_seconds(0.1f);
    set("enter_car", true);
    // Stays set after this sequence ends, so co_exit_drive can still tell that the player is in a
    // car once the entry clip has gone.
    vechiles_animation = true;
    co_await wait_seconds(dur_enter_car);
    set("enter_car", false);
}

Sequence toni_animation::co_exit_drive() {
    const std::string& clip = current_clip();
    if (clip.empty()) co_return;
    // Either sign is enough: the entry clip still playing, or the flag set by co_drive.
    if (clip != enter_car_clip_title && !vechiles_animation) co_return; // not in a car
    set("exit_car", true);
    co_await wait_seconds(0.01f);
    set("exit_car", false);
    duo_animation = true;
    vechiles_animation = false;
    set("running_idle", true);
    set("idle_running", false);
}

// No clip is checked, so a jump plays from whatever the animator is doing and gives movement back
// after about 1.01 s with the default duration.
Sequence toni_animation::co_jump(const char* parameter) {
    duo_animation = false;
    set(parameter, true);
    co_await wait_seconds(dur_jump);
    set("jump_running", true);
    co_await wait_seconds(0.01f);
    set("jump_running", false);
    set(parameter, false);
    duo_animation = true;
}

} // namespace toni
