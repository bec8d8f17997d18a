/*
 * Runs a soldier whose timed sequences are started by the frame and trigger hooks. The start
 * sequence gathers references and chooses between patrolling and standing; it ends early when
 * something it needs is absent, and the flags it has raised by then decide which hooks may act.
 * Per frame, update walks the route or, once stop_patrol_start_chase is set, follows the player.
 * The trigger hooks start punches and the player's hurt sequence, and take health from GameManager
 * or from the soldier. Counters of unfinished hurt sequences let on_destroy release the player.
 */
#include "game/npc/man1_behaviour.h"

#include "game/missions/LevelManager.h"
#include "game/npc/EnemyVisibility.h"
#include "game/npc/fight_feedback.h"
#include "game/player/toni_animation.h"
#include "game/shared/log_panel.h"
#include "game/state/GameManager.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/ui/graphic.h"

#include <string>

namespace toni {

using GM = GameManager;

void man1_behaviour::declare(TypeBuilder<man1_behaviour>& t) {
    using M = man1_behaviour;
    t.field("points", &M::points)
        .field("speed", &M::speed)
        .field("chasespeed", &M::chasespeed)
        .field("enemy_health", &M::enemy_health)
        .field("is_enemy_dead", &M::is_enemy_dead)
        .field("Player_Name", &M::Player_Name)
        .field("Player_Attack_clip_title", &M::Player_Attack_clip_title)
        .field("Player_Idle_clip_title", &M::Player_Idle_clip_title)
        .field("Player_Run_clip_title", &M::Player_Run_clip_title)
        .field("Player_Injury_clip_title", &M::Player_Injury_clip_title)
        .field("Player_Die_clip_title", &M::Player_Die_clip_title)
        .field("dur_hurm_player", &M::dur_hurm_player)
        .field("this_attack_clip_title", &M::this_attack_clip_title)
        .field("this_Idle_clip_title", &M::this_Idle_clip_title)
        .field("this_Run_clip_title", &M::this_Run_clip_title)
        .field("this_Die_clip_title", &M::this_Die_clip_title)
        .field("dur_gun_attack", &M::dur_gun_attack)
        .field("dur_hand_attack", &M::dur_hand_attack)
        .field("dur_hurm", &M::dur_hurm)
        .field("dur_die", &M::dur_die)
        .operation("test_Action", &M::test_Action);
}

// ---- helpers

void man1_behaviour::set_anim(const char* parameter, bool value) {
    // A missing animator makes this do nothing, so the sequences keep their timing and their
    // counters without one.
    if (Animator* a = anim.get()) a->set_bool(parameter, value);
}

void man1_behaviour::set_player_anim(const char* parameter, bool value) {
    if (Animator* a = target_anim.get()) a->set_bool(parameter, value);
}

// No animator (or no clip) reads as the empty name, which matches no title.
const std::string& man1_behaviour::soldier_clip() const {
    // Static because a reference is returned; an ordinary local string would be gone before the
    // caller read it.
    static const std::string none;
    const Animator* a = anim.get();
    return a ? a->current_clip_name() : none;
}

const std::string& man1_behaviour::player_clip() const {
    static const std::string none;
    const Animator* a = target_anim.get();
    return a ? a->current_clip_name() : none;
}

// Looked up on each call and not stored, so a sequence that resumes after a wait works with what
// the player carries at that moment.
toni_animation* man1_behaviour::player_sequencer() const {
    SceneObject* player = target.get();
    return player ? player->get_component<toni_animation>() : nullptr;
}

void man1_behaviour::refresh_heart_label() {
    SceneObject* label = txt_heart.get();
    Text* text = label ? label->get_component<Text>() : nullptr;
    // The integer part, truncated towards zero: -0.2 shows "0".
    if (text) text->set_text(health_text(GM::Player_Health));
}

// Reached on each physics step that finds the player's health below 0, so Player_Death can be
// called many times for one death.
void man1_behaviour::call_player_death() {
    SceneObject* holder = Levelmanager_obj.get();
    LevelManager* manager = holder ? holder->get_component<LevelManager>() : nullptr;
    if (!manager) {
        // Said once: the reach asks every physics step.
        if (!reported_no_manager_)
            log_error("'" + object().name() + "': no level manager on \"Main\" child 0, " +
                      "the player's death is not called");
        reported_no_manager_ = true;
        return;
    }
    manager->Player_Death();
}

// ---- start-up

void man1_behaviour::start() {
    start_sequence(Starting());
}

Sequence man1_behaviour::Starting() {
    agent = object().get_component<NavMeshAgent>();
    // Without an agent the soldier stays inert: update returns at once, and references_taken_
    // stays false, which closes the trigger hooks.
    if (!agent) co_return;
    agent->update_rotation = false;
    agent->update_position = true;
    agent->auto_braking = false;
    character = object().get_component<mThirdPersonCharacter>();
    co_await wait_seconds(0.03f);

    target = world().find(Player_Name);
    if (!target) co_return;
    target_anim = target->get_component<Animator>();
    anim = object().get_component<Animator>();
    // Raised before the waypoints are assigned, so the reach still punches and drains when the
    // route cannot be built and the start ends at the check below.
    references_taken_ = true;
    co_await run(assign_waypoints());
    // assign_waypoints reports success through this flag, which it sets as its very last step.
    if (!waypoints_assigned_) co_return;

    onstart_completed = true;
    SceneObject* top_panel = world().find("top_panel");
    // Without the panel the start ends here, but onstart_completed is already set, so update can
    // still take patrol steps.
    if (!top_panel) co_return;
    txt_heart = top_panel->child(1);
    if (!No_Patrol_Enemy) GotoNextPoint();
}

Sequence man1_behaviour::assign_waypoints() {
    // Draws 0 or 1, as the upper bound is left out: 1 keeps the template's points and speed, 0
    // replaces both.
    if (random_range(0, 2) == 1) {
        No_Patrol_Enemy = true;
    } else {
        points.assign(k_route_length, nullptr);
        speed = k_patrol_speed;
        SceneObject* route = world().find("AI_patrol");
        if (!route) co_return;
        for (int i = 0; i < k_route_length; ++i) {
            points[i] = route->child(i);
            // One missing waypoint ends the sequence with waypoints_assigned_ still false, so no
            // patrol step is taken on a partly filled route.
            if (!points[i]) co_return;
        }
        No_Patrol_Enemy = false;
    }
    // Needed by both kinds of soldier, since either can have to report the player's death.
    SceneObject* main = world().find("Main");
    if (!main) co_return;
    Levelmanager_obj = main->child(0);
    co_await wait_seconds(0.001f);
    waypoints_assigned_ = true;
}

// ---- walking

void man1_behaviour::GotoNextPoint() {
    if (!agent) return;
    agent->speed = speed;
    if (points.empty()) return;
    SceneObject* point = points[destPoint].get();
    if (!point) return;
    agent->set_destination(point->position());
    // The index moves only after a destination has been set, so an empty entry is asked for again
    // on the next call. From the last of 41 waypoints it wraps: (40 + 1) % 41 = 0.
    destPoint = (destPoint + 1) % static_cast<int>(points.size());
    update_animator(false, true, false, false, false);
}

// Turns a wanted state into animator transitions. A running soldier is first sent back to idle,
// then at most one action starts, with run before gun before punch. For example, attacks_hand
// during the running clip lowers idle_run, raises run_idle and then starts animation_punch. A
// request for idle alone does no more than that first step.
void man1_behaviour::update_animator(bool idle, bool run, bool attack_gun, bool attacks_hand,
                                     bool hurmed) {
    const std::string& clip = soldier_clip();
    if (clip == this_Run_clip_title && (idle || attacks_hand || attack_gun || hurmed)) {
        set_anim("idle_run", false);
        set_anim("run_idle", true);
    }
    if (idle && clip != this_Idle_clip_title) return;
    if (run)
        set_anim("idle_run", true);
    else if (attack_gun)
        start_sequence(animation_gun());
    else if (attacks_hand || hurmed)
        start_sequence(animation_punch());
}

// Expects a checked agent, as update provides. It replaces the patrol speed and aims again at the
// player's present position on each call, so the path follows a moving player.
void man1_behaviour::chase_action() {
    agent->speed = chasespeed;
    if (!target) return;
    agent->set_destination(target->position());
    if (character) character->Move(agent->desired_velocity(), false, false);
}

void man1_behaviour::update() {
    if (!agent) return;
    // While a path is being computed, the remaining distance says nothing about the new waypoint;
    // without the first test one arrival could skip several waypoints.
    if (!agent->path_pending() && agent->remaining_distance() < 0.5f && !stop_patrol_start_chase &&
        onstart_completed && !this_obj_dead)
        GotoNextPoint();
    if (!character) return;
    // A dead soldier stops walking here, but a chasing one goes on through the chase step.
    if (agent->remaining_distance() > agent->stopping_distance && !this_obj_dead)
        character->Move(agent->desired_velocity(), false, false);
    else
        character->Move(Vec3(0.0f), false, false);
    if (stop_patrol_start_chase && !is_enemy_dead) {
        EnemyVisibility* sight = object().get_component<EnemyVisibility>();
        // A soldier without this component does not chase, even with the flag set.
        if (!sight) return;
        // One sighting is enough: nothing in this class clears the chase flag, so the soldier need
        // not look again.
        sight->set_enabled(false);
        chase_action();
    }
}

// ---- the reach

void man1_behaviour::on_trigger_enter(Collider& other) {
    // A copy spawned over the player hears of it before its start sequence looked them up.
    if (!references_taken_) return;
    if (!other.object().compare_tag("Player") || this_obj_dead || GM::Player_is_Dead) return;
    // A punch already playing is left to finish, so a quick return into the reach does not start
    // another. The player's hurt sequence starts either way.
    if (soldier_clip() != this_attack_clip_title) update_animator(false, false, false, true, false);
    start_sequence(hurt_Player_anim());
}

void man1_behaviour::on_trigger_stay(Collider& other) {
    if (!references_taken_) return;
    if (!other.object().compare_tag("Player")) return;
    const std::string& clip = player_clip();
    // Only a value below 0 counts: 0.3 drains to 0.1, then to -0.1, and the third step calls the
    // death. This is tested first, so a used-up player is drained no further.
    if (GM::Player_Health < 0) {
        update_animator(true, false, false, false, false);
        call_player_death();
    } else if (enemy_health <= 0 && !this_obj_dead) {
        // take_shot only writes -1 to enemy_health, so a shot soldier also begins to die here. The
        // flag is set before the sequence starts, to keep the next step from starting it again.
        this_obj_dead = true;
        log_debug(object().name() + " iS Dead");
        start_sequence(enemy_death_clip());
    } else if ((clip == Player_Idle_clip_title || clip == Player_Run_clip_title) &&
               !this_obj_dead && GM::GAME_STARTED) {
        GM::Player_Health -= k_player_drain;
        refresh_heart_label();
        player_hurt_feedback(world(), other.object());
    } else if (clip == Player_Attack_clip_title && enemy_health > 0) {
        // The punching clip spares the player and costs the soldier health on each step it lasts:
        // 10 health is gone after 20 steps.
        enemy_health -= k_punch_damage;
        punch_feedback(world(), object());
    }
}

// ---- sequences

Sequence man1_behaviour::hurt_Player_anim() {
    // Two counters, because the debt to the player changes: hurts_opening_ covers only the first
    // wait, while the three pulses may be up, and hurts_running_ covers the whole sequence.
    ++hurts_running_;
    ++hurts_opening_;
    // Pulses that bring a player in any other clip back to idle first.
    if (player_clip() != Player_Idle_clip_title) {
        set_player_anim("running_idle", true);
        set_player_anim("attack_idle", true);
        set_player_anim("hurm_idle", true);
    }
    co_await wait_seconds(0.1f);

    --hurts_opening_;
    // Lowered whether or not this run raised them, so that no pulse stays up to trigger its
    // transition again later.
    set_player_anim("running_idle", false);
    set_player_anim("attack_idle", false);
    set_player_anim("hurm_idle", false);
    toni_animation* sequencer = player_sequencer();
    // Without a sequencer there is no lock to take, so the hurt clip is skipped and the count is
    // settled before leaving.
    if (!sequencer) {
        --hurts_running_;
        co_return;
    }
    // The lock comes 0.3 seconds before the hurt clip is asked for. With the default duration it
    // lasts 0.3 + 1.43 = 1.73 seconds.
    sequencer->in_attack_mode = true;
    co_await wait_seconds(0.3f);

    set_player_anim("hurm", true);
    co_await wait_seconds(dur_hurm_player);

    set_player_anim("hurm", false);
    // Stays raised when the sequence ends; a later hurt sequence lowers it after its opening wait.
    set_player_anim("hurm_idle", true);
    if (toni_animation* s = player_sequencer()) s->in_attack_mode = false;
    --hurts_running_;
}

void man1_behaviour::on_destroy() {
    // This block must come first: it lowers hurm_idle, which the next block raises again to bring
    // the player back to idle. A sequence still in its first wait is counted in both, so both
    // blocks run for it.
    if (hurts_opening_ > 0) {
        set_player_anim("running_idle", false);
        set_player_anim("attack_idle", false);
        set_player_anim("hurm_idle", false);
    }
    if (hurts_running_ > 0) {
        set_player_anim("hurm", false);
        set_player_anim("hurm_idle", true);
        if (toni_animation* s = player_sequencer()) s->in_attack_mode = false;
    }
}

Sequence man1_behaviour::enemy_death_clip() {
    if (agent) agent->speed = 0;
    // Started beside the wait and not awaited, so the soldier is removed 10 seconds after its
    // death and not 2.96 seconds later than that.
    start_sequence(animation_die());
    co_await wait_seconds(k_remove_after_death);
    world().destroy(object());
}

Sequence man1_behaviour::animation_gun() {
    set_anim("idle_shoot", true);
    co_await wait_seconds(dur_gun_attack);
    set_anim("idle_shoot", false);
    set_anim("back_to_idle", true);
}

// The parameter is held for the length of the clip before idle is asked for. update_animator
// starts this and goes on without waiting for it.
Sequence man1_behaviour::animation_punch() {
    set_anim("idle_punch", true);
    co_await wait_seconds(dur_hand_attack);
    set_anim("idle_punch", false);
    set_anim("back_to_idle", true);
}

Sequence man1_behaviour::animation_hurm() {
    set_anim("hurm", true);
    co_await wait_seconds(dur_hurm);
    set_anim("hurm", false);
    set_anim("back_to_idle", true);
}

Sequence man1_behaviour::animation_life() {
    set_anim("life", true);
    // A brief pulse, unlike the holds above that last as long as a clip.
    co_await wait_seconds(0.01f);
    set_anim("life", false);
}

Sequence man1_behaviour::animation_die() {
    // Not lowered again, so the death state stays requested until the soldier is removed.
    set_anim("die", true);
    co_await wait_seconds(dur_die);
}

// Skips the checks of the trigger hooks, so it acts even before the game has started or after the
// player's death. With 3 health it leaves 2.5, which the label shows as "2".
void man1_behaviour::test_Action() {
    start_sequence(hurt_Player_anim());
    GM::Player_Health -= k_test_damage;
    refresh_heart_label();
}

} // namespace toni
