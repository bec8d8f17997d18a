#pragma once

#include "platform/animation/animator.h"
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/core/sequence.h"
#include "platform/physics/collider.h"

#include <vector>

namespace toni {

class InputSystem;

// The simple player of the guard scene: walks and turns its character from the controls at the
// player sequencer's rates and drives a five-parameter animator ("idle", "run", "Attack",
// "injury", "die"), writing all five every free frame. One attack, with a fixed 4 s lock. Patrol
// guards lock it through in_attack_mode while they hurt it; the level manager's death and reset
// locks it through in_death_mode.
class characterController : public Behaviour {
public:
    bool in_attack_mode = false; // movement lock: an attack (4 s) or a guard's hurt sequence
    bool in_death_mode = false;  // movement lock while the character is dead

    static constexpr float k_turn_rate = 150.0f; // degrees a second at full deflection
    static constexpr float k_walk_rate = 8.0f;   // world units a second at full deflection
    static constexpr float k_attack_lock = 4.0f; // seconds

    // Operations only: the scene's Attack button calls Attack.
    static void declare(TypeBuilder<characterController>& type);

    void start() override;
    void update() override;

    // Sets the five parameters, in this order.
    void update_animator(bool idle, bool run, bool Attack, bool injury, bool die);
    // Plays the attack and locks movement for 4 s; a second one restarts the parameters and
    // runs its own 4 s, and the first to end frees the character.
    void Attack();

private:
    Sequence co_attack();

    float move_hor = 0.0f; // degrees, this frame's turn
    float move_ver = 0.0f; // world units, this frame's forward step
    Ref<Animator> anim;
    InputSystem* input_ = nullptr;
    // Walking sets the position, so the walk itself keeps the capsule out of walls.
    std::vector<Collider*> walls_; // scratch of that check
};

} // namespace toni
