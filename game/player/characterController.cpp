/*
 * Turns held controls into turning, walking and animator flags, one frame at a time. The update
 * hook reads the input system found on start, turns before it steps so that the step follows the
 * new heading, and passes the new position through a wall check. Attack sets in_attack_mode and
 * its sequence clears it 4 s later.
 */
#include "game/player/characterController.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/physics/wall_clearance.h"

namespace toni {

void characterController::declare(TypeBuilder<characterController>& type) {
    type.operation("Attack", &characterController::Attack);
}

void characterController::start() {
    anim = object().get_component<Animator>();
    input_ = world().system<InputSystem>();
}

void characterController::update_animator(bool idle, bool run, bool Attack, bool injury, bool die) {
    Animator* a = anim.get();
    // Without an animator the character still walks and turns; only the parameters go unset.
    if (!a) return;
    a->set_bool("idle", idle);
    a->set_bool("run", run);
    a->set_bool("Attack", Attack);
    a->set_bool("injury", injury);
    a->set_bool("die", die);
}

void characterController::update() {
    const bool wants_to_move = input_ && (input_->button("Horizontal") ||
                                          input_->button("Vertical") || input_->joystick_moved());
    if (wants_to_move) {
        if (in_attack_mode || in_death_mode) return;
        update_animator(false, true, false, false, false);
        const float dt = world().delta_time();
        // At full deflection and 0.02 s a frame the turn is 150 * 0.02 = 3 degrees and the step
        // below is 8 * 0.02 = 0.16 units. A negative axis value turns or walks the other way.
        move_hor = input_->axis("Horizontal") * dt * k_turn_rate;
        move_ver = input_->axis("Vertical") * dt * k_walk_rate;
        SceneObject& self = object();
        // Zero steps leave the transform (and the body under it) untouched.
        if (move_hor != 0.0f) self.rotate(Vec3(0.0f, move_hor, 0.0f));
        if (move_ver != 0.0f) {
            Vec3 to = self.position() + self.forward() * move_ver;
            // The check may replace the wanted position before it is written; an object without a
            // capsule takes the step unchecked.
            if (const auto* capsule = self.get_component<CapsuleCollider>())
                to = physics::clear_of_walls(world(), *capsule, to, LayerMask::all(), walls_);
            self.set_position(to);
        }
        return;
    }
    // While locked the tick writes nothing, so what the lock's sequence set stays in force.
    if (in_attack_mode || in_death_mode) return;
    update_animator(true, false, false, false, false);
}

void characterController::Attack() {
    update_animator(false, false, true, false, false);
    in_attack_mode = true;
    start_sequence(co_attack());
}

Sequence characterController::co_attack() {
    co_await wait_seconds(k_attack_lock);
    update_animator(true, false, false, false, false);
    in_attack_mode = false;
}

} // namespace toni
