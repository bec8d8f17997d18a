#pragma once

#include "game/shared/mThirdPersonCharacter.h"
#include "platform/animation/animator.h"
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/core/sequence.h"
#include "platform/navigation/nav_mesh_agent.h"

#include <string>
#include <vector>

namespace toni {

class Collider;

// A patrol guard of the guard scene. When it starts it draws one of three kinds: it walks the
// 13-waypoint loop under "AI_patrol_center" or under "AI_patrol_hood", or it stands. A player
// coming inside its reach (the trigger on its object) is locked and hurt by the simple controller
// of its target, loses 0.5 health a physics step while in its idle or walking clip, and dies
// through the level manager on "gate" once its health is below 0; while the player's attack clip
// plays inside the reach, the guard loses 0.5 health a step instead, and it dies when that runs
// out. It chases only when its template sets the chase flag.
class Patrol : public Behaviour {
public:
    // ---- the template's values (editor), and their run-time successors
    std::vector<Ref<SceneObject>> points; // the route; replaced for a guard that draws a route
    float speed = 0;                      // agent speed on the route; 8 on a drawn route
    int destPoint = 0;                    // index into points of the next waypoint
    bool onstart_completed = false;       // patrol steps wait for the start sequence
    bool this_obj_dead = false;           // set once, when its health is found used up
    Ref<NavMeshAgent> agent;
    Ref<mThirdPersonCharacter> character;
    Ref<Animator> anim;                   // the guard's own: "idle", "walk", "attack", "die"
    bool stop_patrol_start_chase = false; // the chase flag; only a template sets it
    float chasespeed = 10;                // agent speed while chasing
    Ref<SceneObject> target;              // the player, found by Player_Name
    Ref<Animator> target_anim;            // the player's animator
    float enemy_health = 0;               // the guard's health
    bool is_enemy_dead = false;           // stops the chase; no code sets it
    std::string Player_Name = "Aladdine";
    std::string Player_Attack_clip_title = "attack 3 big";
    std::string Player_Idle_clip_title = "idle correct";
    std::string Player_Run_clip_title = "walking";
    std::string Player_Injury_clip_title = "hit"; // not read
    std::string Player_Die_clip_title = "death";  // not read
    std::string this_attack_clip_title = "twoheaded walking";
    Ref<SceneObject> txt_heart;        // "top_panel" child 1
    Ref<SceneObject> Levelmanager_obj; // "gate", which carries the level manager

    static constexpr int k_route_length = 13;
    static constexpr float k_route_speed = 8.0f;
    static constexpr float k_drain = 0.5f;          // health a physics step, either way
    static constexpr float k_hurt_lock = 1.5f;      // seconds from the entry to "injury"
    static constexpr float k_hurt_hold = 1.8f;      // seconds "injury" is held
    static constexpr float k_removal_delay = 10.0f; // seconds from death to removal

    static void declare(TypeBuilder<Patrol>& t);

    void start() override;
    void update() override;
    void on_trigger_enter(Collider& other) override;
    void on_trigger_stay(Collider& other) override;
    void on_trigger_exit(Collider& other) override;

    Sequence Starting();
    Sequence assign_waypoints();
    void GotoNextPoint();
    // Sets the four parameters, in this order.
    void update_animator(bool idle, bool walk, bool attack, bool die);
    void chase_action();
    // Acts on the player: locks it, sets "injury" 1.5 s later, frees it 1.8 s after that.
    Sequence hurt_Player_anim();
    Sequence enemy_death_clip();

protected:
    // A guard removed while it hurts the player still frees the player.
    void on_destroy() override;

private:
    // The last step of the hurt sequence: "injury" off, "idle" on, the lock off.
    void free_player();
    void call_player_death();

    bool references_taken_ = false;    // the trigger hooks wait for the start sequence's lookups
    int hurts_running_ = 0;            // hurt sequences that have not reached their last step
    bool reported_no_manager_ = false; // the missing level manager is reported once
};

} // namespace toni
