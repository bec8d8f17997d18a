#pragma once

#include "game/player/stride.h"
#include "platform/animation/animator.h"
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/core/sequence.h"
#include "platform/physics/collider.h"

#include <string>
#include <string_view>
#include <vector>

namespace toni {

class InputSystem;

// The player's sequencer: walks and turns "Toni" from the controls every frame, and plays each of
// the player's actions as a timed sequence of bool parameters on the player's animator. Every
// sequence takes free movement away (duo_animation) while it owns the animator; other behaviours
// lock movement through in_attack_mode (a soldier hurting the player) and in_death_mode (the
// level manager's death and reset), and force running through keep_running (car entry).
//
// The durations and clip titles are fixed values of the behaviour: a scene sets none of them.
class toni_animation : public Behaviour {
public:
    Ref<Animator> anim;              // the player's animator, taken on the start hook
    bool duo_animation = true;       // free movement; off while a sequence owns the animator
    bool vechiles_animation = false; // from the car entry animation to the car exit animation
    bool in_attack_mode = false;     // set while a soldier hurts the player; blocks movement
    bool in_death_mode = false;      // set while the player dies and respawns; blocks movement
    bool keep_running = false;       // the moving branch without any input
    float dur_jump = 1.0f;           // seconds, the jump clip
    float dur_enter_car = 5.4f;      // seconds, the car entry clip
    float dur_attack_gun = 0.56f;    // seconds, the gun attack clip
    float dur_attack_hand = 1.6f;    // seconds, the punch clip
    float dur_hit_car = 4.83f;       // seconds, the hit-by-car clip
    float dur_hit = 1.43f;           // seconds, the hurt clip
    float dur_death = 2.9f;          // seconds, the death clip
    std::string idle_clip_title = "Idle";
    std::string running_clip_title = "Running";
    std::string die_clip_title = "Zombie Death";
    std::string enter_car_clip_title = "Entering Car";

    static constexpr float k_turn_rate = 150.0f; // degrees a second at full deflection
    static constexpr float k_walk_rate = 8.0f;   // world units a second at full deflection
    static constexpr float k_footstep_volume = 0.5f;

    // Operations only: the scene binds its controls to them.
    static void declare(TypeBuilder<toni_animation>& type);

    void start() override;
    void update() override;

    // Each starts one sequence on this behaviour and returns at once.
    void jump_from_idle();
    void jump_from_running();
    void hand_attack();
    void gun_attack();
    void hit();
    void hit_by_car(); // the player's health goes to 0 first
    void respawn();
    void respawn_from_carhit();
    void drive();
    void exit_drive();
    // No sequence: flips keep_running.
    void testing_keep_running();

private:
    Stride stride_; // the footsteps of free walking
    // Steps 1 to 4 of the punch, gun attack, hurt and hit-by-car sequences: a running player is
    // brought to idle; `plays` tells whether the action goes on (it started from the idle clip).
    Sequence clip_gated_opening(bool& plays);
    Sequence co_jump(const char* parameter);
    Sequence co_attack(const char* parameter, float duration);
    Sequence co_hit();
    Sequence co_hit_by_car();
    Sequence co_respawn();
    Sequence co_respawn_from_carhit();
    Sequence co_drive();
    Sequence co_exit_drive();

    void set(std::string_view parameter, bool value);
    bool reads(std::string_view parameter) const;
    // The current clip, or empty without an animator (or a clip).
    const std::string& current_clip() const;

    float move_hor = 0.0f; // degrees, this frame's turn
    float move_ver = 0.0f; // world units, this frame's forward step
    InputSystem* input_ = nullptr;
    // Walking sets the position, so the walk itself keeps the capsule out of walls.
    std::vector<Collider*> walls_; // scratch of that check
};

} // namespace toni
