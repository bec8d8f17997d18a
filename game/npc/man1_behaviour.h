#pragma once

#include "game/shared/mThirdPersonCharacter.h"
#include "game/shared/shot_target.h"
#include "platform/animation/animator.h"
#include "platform/core/behaviour.h"
#include "platform/core/registry.h"
#include "platform/core/sequence.h"
#include "platform/navigation/nav_mesh_agent.h"

#include <string>
#include <vector>

namespace toni {

class LevelManager;
class toni_animation;

// A soldier: patrols the 41 waypoints under "AI_patrol" or stands where it was spawned (a coin
// toss at start), chases the player for good once its EnemyVisibility has seen them, punches
// the player who comes into its reach trigger, drains the player's health while they idle or
// run inside it (and calls the level manager's Player_Death once it is used up), loses its own
// health while the player punches it, and dies — only ever inside its reach — when its health
// is used up.
//
// Enemy health protocol: enemy_health is the template's value, set to -1 by the player's gun
// and lowered by punches; this_obj_dead is set when the reach finds it at 0 or below;
// is_enemy_dead is never set by the game and only stops the chase.
class man1_behaviour : public Behaviour, public ShotTarget {
public:
    // ---- fields, in the game's order
    std::vector<Ref<SceneObject>> points; // the patrol route; replaced for a patrolling soldier
    float speed = 0;                      // agent speed while patrolling; 8 for a patrol
    int destPoint = 0;                    // index into points of the next waypoint
    bool onstart_completed = false;       // patrol steps wait for the start sequence
    bool this_obj_dead = false;
    bool No_Patrol_Enemy = false; // a standing soldier
    Ref<NavMeshAgent> agent;
    Ref<mThirdPersonCharacter> character;
    Ref<Animator> anim;                   // the soldier's own animator
    bool stop_patrol_start_chase = false; // set by the soldier's EnemyVisibility
    float chasespeed = 10;                // agent speed while chasing
    Ref<SceneObject> target;              // the player
    Ref<Animator> target_anim;            // the player's animator
    float enemy_health = 0;
    bool is_enemy_dead = false;
    std::string Player_Name = "Toni";
    std::string Player_Attack_clip_title = "Punching";
    std::string Player_Idle_clip_title = "Idle";
    std::string Player_Run_clip_title = "Running";
    std::string Player_Injury_clip_title = "Head Hit";
    std::string Player_Die_clip_title = "Zombie Death";
    float dur_hurm_player = 1.43f; // seconds the player's hurt animation is held
    std::string this_attack_clip_title = "Punching";
    std::string this_Idle_clip_title = "Idle";
    std::string this_Run_clip_title = "Running";
    std::string this_Die_clip_title = "Zombie Death";
    float dur_gun_attack = 0.56f;      // seconds, the soldier's shooting clip
    float dur_hand_attack = 1.6f;      // seconds, the soldier's punch clip
    float dur_hurm = 1.43f;            // seconds, the soldier's hurt clip
    float dur_die = 2.96f;             // seconds, the soldier's death clip
    Ref<SceneObject> txt_heart;        // the heart label, "top_panel" child 1
    Ref<SceneObject> Levelmanager_obj; // "Main" child 0, carrying the level manager

    static constexpr int k_route_length = 41;
    static constexpr float k_patrol_speed = 8.0f;        // world units a second
    static constexpr float k_player_drain = 0.2f;        // health per physics step
    static constexpr float k_punch_damage = 0.5f;        // enemy health per physics step
    static constexpr float k_test_damage = 0.5f;         // health test_Action takes
    static constexpr float k_remove_after_death = 10.0f; // seconds

    static void declare(TypeBuilder<man1_behaviour>& t);

    void start() override;
    void update() override;
    void on_trigger_enter(Collider& other) override;
    void on_trigger_stay(Collider& other) override;
    void take_shot() override { enemy_health = -1; }

    Sequence Starting();
    Sequence assign_waypoints();
    void GotoNextPoint();
    void update_animator(bool idle, bool run, bool attack_gun, bool attacks_hand, bool hurmed);
    void chase_action();

    // The player's side of a punch: the hurt animation, with the player's movement locked.
    Sequence hurt_Player_anim();
    // Death animation, then the soldier is removed.
    Sequence enemy_death_clip();

    Sequence animation_gun();
    Sequence animation_punch();
    Sequence animation_hurm();
    Sequence animation_life();
    Sequence animation_die();

    // A test control: the hurt sequence and half a point of the player's health.
    void test_Action();

protected:
    // A soldier removed while one of its hurt sequences is unfinished (a mission cleared with
    // the soldier at the player's heels) gives the player back what the sequence still owes.
    void on_destroy() override;

private:
    void set_anim(const char* parameter, bool value);
    void set_player_anim(const char* parameter, bool value);
    const std::string& soldier_clip() const;
    const std::string& player_clip() const;
    toni_animation* player_sequencer() const;
    void refresh_heart_label();
    void call_player_death();

    bool references_taken_ = false;   // the start sequence has taken anim, target, target_anim
    bool waypoints_assigned_ = false; // the waypoint sequence ran to its end
    int hurts_running_ = 0;           // hurt sequences not yet at their last step
    int hurts_opening_ = 0;           // of those, the ones still in their first wait
    bool reported_no_manager_ = false;
};

} // namespace toni
