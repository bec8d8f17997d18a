/*
 * Runs a guard through timed sequences and through hooks that act on what those sequences have
 * prepared. The start sequence looks up the agent, the player and the animators, then draws a
 * route. Two flags open the hooks in turn: references_taken_ for the trigger hooks, then
 * onstart_completed for the patrol steps. From then on update picks waypoints and passes the
 * agent's velocity to the character, while the trigger hooks move health out of GameManager or out
 * of the guard, depending on the clip the player's animator is in.
 */
#include "game/npc/Patrol.h"

#include "game/missions/LevelManager.h"
#include "game/npc/fight_feedback.h"
#include "game/player/characterController.h"
#include "game/shared/log_panel.h"
#include "game/state/GameManager.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/ui/graphic.h"

namespace toni {

using GM = GameManager;

void Patrol::declare(TypeBuilder<Patrol>& t) {
    t.field("points", &Patrol::points)
        .field("speed", &Patrol::speed)
        .field("stop_patrol_start_chase", &Patrol::stop_patrol_start_chase)
        .field("chasespeed", &Patrol::chasespeed)
        .field("enemy_health", &Patrol::enemy_health)
        .field("is_enemy_dead", &Patrol::is_enemy_dead)
        .field("Player_Name", &Patrol::Player_Name)
        .field("Player_Attack_clip_title", &Patrol::Player_Attack_clip_title)
        .field("Player_Idle_clip_title", &Patrol::Player_Idle_clip_title)
        .field("Player_Run_clip_title", &Patrol::Player_Run_clip_title)
        .field("Player_Injury_clip_title", &Patrol::Player_Injury_clip_title)
        .field("Player_Die_clip_title", &Patrol::Player_Die_clip_title)
        .field("this_attack_clip_title", &Patrol::this_attack_clip_title);
}

// ---- start-up

void Patrol::start() {
    start_sequence(Starting());
}

Sequence Patrol::Starting() {
    agent = object().get_component<NavMeshAgent>();
    if (agent) {
        // The agent moves the object but does not turn it, and without auto braking it does not
        // slow down at each waypoint.
        agent->update_rotation = false;
        agent->update_position = true;
        agent->auto_braking = false;
    }
    character = object().get_component<mThirdPersonCharacter>();
    co_await wait_seconds(0.03f);

    target = world().find(Player_Name);
    target_anim = target ? target->get_component<Animator>() : nullptr;
    anim = object().get_component<Animator>();
    // Raised even if a lookup found nothing, so code behind this flag still tests target,
    // target_anim and anim before using them.
    references_taken_ = true;
    co_await run(assign_waypoints());

    // Until now update could not call GotoNextPoint, so the first waypoint is chosen below, after
    // the route is settled.
    onstart_completed = true;
    if (SceneObject* top = world().find("top_panel")) txt_heart = top->child(1);
    GotoNextPoint();
}

Sequence Patrol::assign_waypoints() {
    // The upper bound is left out: 0 draws the center route, 1 the hood route and 2 stands. If the
    // route object is not found, the guard also keeps the template's points and speed.
    const int kind = random_range(0, 3);
    if (kind == 2) {
        log_debug("type standing enemy"); // route and speed stay the template's
    } else if (SceneObject* route =
                   world().find(kind == 0 ? "AI_patrol_center" : "AI_patrol_hood")) {
        // Sized before it is filled, so that indexes 0 to 12 exist; the template's own entries are
        // dropped.
        points.assign(k_route_length, nullptr);
        for (int i = 0; i < k_route_length; ++i) points[i] = route->child(i);
        speed = k_route_speed;
    }
    // Looked up for a standing guard too, since its reach can also be where the player's health
    // runs out.
    Levelmanager_obj = world().find("gate");
    co_await wait_seconds(0.001f);
}

// ---- walking

void Patrol::GotoNextPoint() {
    if (!agent) return;
    agent->speed = speed;
    if (points.empty()) return;
    // An empty entry sets no destination, but the index still moves on, so the next call tries the
    // following waypoint.
    if (SceneObject* p = points[destPoint].get()) agent->set_destination(p->position());
    // Wraps at the end of the route: with 13 points, 12 becomes (12 + 1) % 13 = 0. The index
    // therefore names the waypoint after the one being walked to.
    destPoint = (destPoint + 1) % static_cast<int>(points.size());
    update_animator(false, true, false, false);
}

void Patrol::update_animator(bool idle, bool walk, bool attack, bool die) {
    Animator* a = anim.get();
    if (!a) return;
    a->set_bool("idle", idle);
    a->set_bool("walk", walk);
    a->set_bool("attack", attack);
    a->set_bool("die", die);
}

// Relies on the caller having checked agent, as update does. The destination is renewed on each
// call because the player moves; without a target the agent keeps its last one.
void Patrol::chase_action() {
    agent->speed = chasespeed;
    if (target) agent->set_destination(target->position());
    if (character) character->Move(agent->desired_velocity(), false, false);
}

void Patrol::update() {
    if (!agent) return;
    // A path still being computed has no useful remaining distance, so that is tested first. With
    // 0.4 left the guard turns to the next waypoint, with 0.6 it walks on.
    if (!agent->path_pending() && agent->remaining_distance() < 0.5f && !stop_patrol_start_chase &&
        onstart_completed && !this_obj_dead)
        GotoNextPoint();
    if (character) {
        if (agent->remaining_distance() > agent->stopping_distance && !this_obj_dead)
            character->Move(agent->desired_velocity(), false, false);
        else
            character->Move(Vec3(0.0f), false, false);
    }
    // A dead guard that chases keeps chasing: only is_enemy_dead ends it.
    if (stop_patrol_start_chase && !is_enemy_dead) chase_action();
}

// ---- the reach

void Patrol::on_trigger_enter(Collider& other) {
    // A copy spawned over the player is touched before its start sequence has looked it up.
    if (!references_taken_) return;
    if (!other.object().compare_tag("Player") || this_obj_dead || GM::Player_is_Dead) return;
    const bool walking = anim && anim->current_clip_name() == this_attack_clip_title;
    update_animator(!walking, walking, true, false);
    // Each entry starts its own sequence of 1.5 + 1.8 = 3.3 seconds, so a player who leaves and
    // returns within that time has two running. That is why they are counted, not flagged.
    start_sequence(hurt_Player_anim());
}

void Patrol::on_trigger_stay(Collider& other) {
    if (!references_taken_) return;
    if (!other.object().compare_tag("Player") || !target_anim) return;
    const std::string& clip = target_anim->current_clip_name();
    // Exactly 0 is still alive: from 0.5 one drain gives 0, the next gives -0.5, and the step
    // after that comes here.
    if (GM::Player_Health < 0) {
        update_animator(true, false, false, false);
        call_player_death();
    } else if (enemy_health <= 0 && !this_obj_dead) {
        // Set before the sequence starts, so the next physics step cannot start a second death.
        this_obj_dead = true;
        log_debug(object().name() + " iS Dead");
        start_sequence(enemy_death_clip());
    } else if ((clip == Player_Idle_clip_title || clip == Player_Run_clip_title) &&
               !this_obj_dead && GM::GAME_STARTED) {
        // A corpse, and a guard while a mission loads, take nothing.
        GM::Player_Health -= k_drain;
        if (txt_heart) label_text(*txt_heart).set_text(health_text(GM::Player_Health));
        player_hurt_feedback(world(), other.object());
    } else if (clip == Player_Attack_clip_title && enemy_health > 0) {
        // A guard with 3 health lasts 6 such steps; the step after them finds it at 0 and takes
        // the death branch above.
        enemy_health -= k_drain;
        punch_feedback(world(), object());
    }
}

// Leaving only restores the guard's walk. A hurt sequence already started runs on and frees the
// player itself.
void Patrol::on_trigger_exit(Collider& other) {
    if (!references_taken_) return;
    if (other.object().compare_tag("Player") && !GM::Player_is_Dead)
        update_animator(false, true, false, false);
}

void Patrol::call_player_death() {
    LevelManager* manager =
        Levelmanager_obj ? Levelmanager_obj->get_component<LevelManager>() : nullptr;
    if (manager) {
        manager->Player_Death();
    } else if (!reported_no_manager_) {
        reported_no_manager_ = true;
        log_error("'" + object().name() + "': no level manager on \"gate\"; the player cannot die");
    }
}

// ---- sequences

Sequence Patrol::hurt_Player_anim() {
    // Counted before the first wait, so on_destroy can tell that a player may still be locked.
    ++hurts_running_;
    if (auto* controller = target ? target->get_component<characterController>() : nullptr)
        controller->in_attack_mode = true;
    co_await wait_seconds(k_hurt_lock);
    if (target_anim) target_anim->set_bool("injury", true);
    co_await wait_seconds(k_hurt_hold);
    free_player();
    --hurts_running_;
}

void Patrol::free_player() {
    if (target_anim) {
        target_anim->set_bool("injury", false);
        target_anim->set_bool("idle", true);
    }
    if (auto* controller = target ? target->get_component<characterController>() : nullptr)
        controller->in_attack_mode = false;
}

// One call is enough however many sequences are unfinished, because free_player writes fixed
// values and does not undo single steps.
void Patrol::on_destroy() {
    if (hurts_running_ > 0) free_player();
}

Sequence Patrol::enemy_death_clip() {
    if (agent) agent->speed = 0;
    update_animator(false, false, false, true);
    co_await wait_seconds(k_removal_delay);
    world().destroy(object());
}

} // namespace toni
