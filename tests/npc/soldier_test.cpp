/*
 * Runs the soldier and the player frame by frame and checks what each does to the other: patrol
 * and chase, the timed hurt sequence, the drain of health, both deaths and removals. A typical
 * test seeds the draws, makes the player and the soldiers, starts them, brings the player in with
 * enter_reach and then steps while watching animator flags, the sequencer, the log and the
 * GameManager statics. Seeding comes first, because a draw decides whether a soldier stands (1) or
 * patrols (0). Tests that count drains set frame_time to 0.02, so that one frame is one physics
 * step.
 */
#include "game/state/GameManager.h"
#include "platform/animation/animator.h"
#include "platform/core/random.h"
#include "platform/core/scene_file.h"
#include "platform/input/input_system.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "tests/npc/soldier_world.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace toni {
namespace {

using GM = GameManager;

class SoldierTest : public testing::SoldierWorld {
protected:
    // A standing soldier at the origin facing +z and the player 6 m behind it, both started.
    man1_behaviour& standing_soldier() {
        // One draw of 1 makes the soldier stand; the patrol tests seed 0 instead. At 6 m behind,
        // the player is outside the reach of 1.2, so nothing starts until a test calls
        // enter_reach.
        seed_for_draws({1});
        make_player({0, 0, -6});
        man1_behaviour& s = make_soldier("man1", {0, 0, 0});
        start_soldiers({&s});
        return s;
    }
    int lines_with(const std::string& text) const {
        return static_cast<int>(std::count_if(log.begin(), log.end(),
                                              [&](const LogLine& l) { return l.text == text; }));
    }
};

// ---- start-up

TEST_F(SoldierTest, EverySoldierTemplateCarriesTheSoldierItsSightAndItsReach) {
    for (int k = 1; k <= 25; ++k) {
        const std::string name = (k < 10 ? "soldier_0" : "soldier_") + std::to_string(k);
        SCOPED_TRACE(name);
        const SceneObject& t = world.templates().get(name);
        EXPECT_EQ(t.tag(), "Enemy");
        EXPECT_EQ(t.layer(), 11);
        auto* soldier = t.get_component<man1_behaviour>();
        ASSERT_NE(soldier, nullptr);
        EXPECT_FLOAT_EQ(soldier->enemy_health, 30.0f);
        // Empty in the template: a patrolling soldier gets its waypoints from the children of
        // AI_patrol when it starts.
        EXPECT_TRUE(soldier->points.empty());
        EXPECT_FLOAT_EQ(soldier->chasespeed, 10.0f);
        auto* sight = t.get_component<EnemyVisibility>();
        ASSERT_NE(sight, nullptr);
        EXPECT_EQ(sight->player_mask, LayerMask::of({9, 10})); // buildings, player
        auto* reach = t.get_component<SphereCollider>();
        ASSERT_NE(reach, nullptr);
        EXPECT_TRUE(reach->is_trigger);
        EXPECT_FLOAT_EQ(reach->radius, 1.2f);
        EXPECT_EQ(reach->center, Vec3(0, 0.9f, 0));
        EXPECT_NE(t.get_component<NavMeshAgent>(), nullptr);
        EXPECT_NE(t.get_component<mThirdPersonCharacter>(), nullptr);
    }
}

// Uses 20 fixed seeds with 10 soldiers each, so the counts are repeatable. Of 200 even draws about
// 100 fall on either side with a standard deviation of about 7, which puts the bound of 80 nearly
// three deviations below.
TEST_F(SoldierTest, AboutHalfStandAndHalfPatrolAndEveryPatrolHeadsForWaypointZero) {
    make_player({-25, 0, -25});
    int standing = 0, patrolling = 0;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        seed_random(seed);
        std::vector<man1_behaviour*> soldiers;
        for (int k = 0; k < 10; ++k)
            soldiers.push_back(&make_soldier("man" + std::to_string(k + 1),
                                             {-18.0f + 4.0f * static_cast<float>(k), 0, -10}));
        start_soldiers(soldiers);
        run_frames(2); // the first path is computed
        for (man1_behaviour* s : soldiers) {
            if (s->No_Patrol_Enemy) {
                ++standing;
                EXPECT_TRUE(s->points.empty());
                EXPECT_EQ(s->destPoint, 0);
                EXPECT_FLOAT_EQ(s->agent->speed, 0.0f);
            } else {
                ++patrolling;
                ASSERT_EQ(s->points.size(), 41u);
                EXPECT_EQ(s->points[40].get(), world.find("AI_patrol")->child(40));
                // Already 1 although the path still ends at waypoint 0: the index has moved on by
                // the time the first path is there.
                EXPECT_EQ(s->destPoint, 1);
                EXPECT_FLOAT_EQ(s->agent->speed, 8.0f);
                EXPECT_LT(glm::distance(s->agent->path_end(), waypoint(0)), 0.5f);
                EXPECT_TRUE(s->anim->get_bool("idle_run"));
            }
            EXPECT_EQ(s->Levelmanager_obj.get(), world.find("Main")->child(0));
            EXPECT_EQ(s->txt_heart.get(), heart);
            EXPECT_FALSE(s->agent->update_rotation);
            EXPECT_TRUE(s->agent->update_position);
            EXPECT_FALSE(s->agent->auto_braking);
            world.destroy(s->object());
        }
        step();
    }
    EXPECT_EQ(standing + patrolling, 200);
    EXPECT_GT(standing, 80);
    EXPECT_GT(patrolling, 80);
}

TEST_F(SoldierTest, APatrolWalksItsWaypointsInOrder) {
    seed_for_draws({0});
    make_player({-25, 0, -25});
    man1_behaviour& s = make_soldier("man1", waypoint(0) + Vec3(0, 0, -3));
    start_soldiers({&s});
    // 41 waypoints 3.06 m apart at 8 m/s: well past a few of them in 3 s.
    run_seconds(3);
    // In 3 s at 8 m/s the soldier covers 24 m: 3 m to waypoint 0 and 21 m along the route, close
    // to seven gaps of 3.06 m. The bound of 5 leaves room for getting up to speed.
    EXPECT_GE(s.destPoint, 5);
    const Vec3 p = s.object().position();
    EXPECT_NEAR(std::hypot(p.x, p.z), 20.0f, 1.0f); // on the route's circle
}

// ---- sight and chase

TEST_F(SoldierTest, ASoldierThatSeesThePlayerChasesForGood) {
    seed_for_draws({1});
    make_player({0, 0, 8});
    man1_behaviour& s = make_soldier("man1", {0, 0, 0}, true);
    start_soldiers({&s});
    run_frames(2);
    EXPECT_TRUE(s.stop_patrol_start_chase);
    EXPECT_FALSE(s.object().get_component<EnemyVisibility>()->enabled());
    EXPECT_FLOAT_EQ(s.agent->speed, 10.0f);
    EXPECT_LT(glm::distance(s.agent->path_end(), player->position()), 0.5f);
    // The player steps aside: the chase follows.
    player->set_position({6, 0, 8});
    run_seconds(1.5);
    EXPECT_LT(glm::distance(s.object().position(), player->position()), 2.0f);
    EXPECT_EQ(lines_with("Start Chasing ||character is man1"), 1);
}

// ---- the player's hurt sequence

TEST_F(SoldierTest, TheEntryHurtsThePlayerOnScheduleAndLocksTheirMovement) {
    man1_behaviour& s = standing_soldier();
    InputSystem& input = *world.system<InputSystem>();
    enter_reach(s, {0, 0, -1});
    const double entry = s.object().get_component<testing::EntryProbe>()->entered_at;
    // Held backwards from the entry on: the player backs off until the lock takes over.
    input.push(InputEvent::joystick_event(true, Vec2(0, -1)));
    // The schedule counted from the entry: movement locked at 0.1 s, hurm set at 0.4 and both
    // undone at 1.83 (0.4 + 1.43). The loop notes the first time of each change, with -1 for one
    // that has not happened yet.
    double locked = -1, hurt = -1, cleared = -1, unlocked = -1;
    Vec3 at_lock{0.0f};
    bool still_while_locked = true, moves_after = false;
    for (int frame = 0; frame < 150; ++frame) {
        const Vec3 before = player->position();
        // Taken before the step: a frame counts as locked when the lock holds both before and
        // after it, which leaves out the frames in which it comes on or goes off.
        const bool was_locked = sequencer->in_attack_mode;
        step();
        const double t = world.time_seconds();
        if (locked < 0 && sequencer->in_attack_mode) {
            locked = t;
            at_lock = player->position();
        }
        if (was_locked && sequencer->in_attack_mode &&
            glm::distance(Vec2(before.x, before.z),
                          Vec2(player->position().x, player->position().z)) > 1e-4f)
            still_while_locked = false;
        if (hurt < 0 && player_param("hurm")) hurt = t;
        if (hurt >= 0 && cleared < 0 && !player_param("hurm")) cleared = t;
        if (locked >= 0 && unlocked < 0 && !sequencer->in_attack_mode) unlocked = t;
        if (unlocked >= 0 && t > unlocked &&
            glm::distance(Vec2(at_lock.x, at_lock.z),
                          Vec2(player->position().x, player->position().z)) > 0.05f)
            moves_after = true;
    }
    // Each wait can overrun by up to a frame, and the overruns add up, so the limits allow one
    // frame for the lock, two for the hurt and three for the release.
    const double frame = frame_time + 1e-6;
    EXPECT_GE(locked - entry, 0.1 - 1e-6);
    EXPECT_LE(locked - entry, 0.1 + frame);
    EXPECT_GE(hurt - entry, 0.4 - 1e-6);
    EXPECT_LE(hurt - entry, 0.4 + 2 * frame);
    EXPECT_GE(cleared - hurt, 1.43 - 1e-6);
    EXPECT_LE(cleared - hurt, 1.43 + frame);
    EXPECT_EQ(unlocked, cleared);
    EXPECT_GE(unlocked - entry, 1.83 - 1e-6);
    EXPECT_LE(unlocked - entry, 1.83 + 3 * frame);
    EXPECT_TRUE(still_while_locked);
    EXPECT_TRUE(moves_after);
    EXPECT_TRUE(player_param("hurm_idle"));                  // left set
    EXPECT_GT(glm::distance(at_lock, Vec3(0, 0, -1)), 0.3f); // it backed off before the lock
}

TEST_F(SoldierTest, TheEntryStartsThePunchUnlessTheSoldierIsPunchingAlready) {
    // Both cases share one world, so each round removes its soldier and player, and steps once,
    // before the next round makes new ones.
    for (const bool punching : {false, true}) {
        SCOPED_TRACE(punching ? "already punching" : "idle");
        man1_behaviour& s = standing_soldier();
        if (punching) s.anim->force_state("Punching");
        enter_reach(s, {0, 0, -1});
        EXPECT_EQ(s.anim->get_bool("idle_punch"), !punching);
        run_seconds(0.15);
        EXPECT_TRUE(sequencer->in_attack_mode);
        world.destroy(s.object());
        world.destroy(*player);
        step();
    }
}

TEST_F(SoldierTest, ARunningSoldierTurnsToIdleAsItStartsItsPunch) {
    seed_for_draws({0});
    make_player({-25, 0, -25});
    man1_behaviour& s = make_soldier("man1", waypoint(0) + Vec3(0, 0, -10));
    start_soldiers({&s});
    run_frames(3);
    ASSERT_EQ(s.anim->current_clip_name(), "Running");
    enter_reach(s, s.object().position() + Vec3(0.9f, 0, 0));
    EXPECT_FALSE(s.anim->get_bool("idle_run"));
    EXPECT_TRUE(s.anim->get_bool("run_idle"));
    EXPECT_TRUE(s.anim->get_bool("idle_punch"));
    run_seconds(1.7); // the punch clip's 1.6 s
    EXPECT_FALSE(s.anim->get_bool("idle_punch"));
    EXPECT_TRUE(s.anim->get_bool("back_to_idle"));
}

// ---- health

class SoldierDrainTest : public SoldierTest, public ::testing::WithParamInterface<int> {};

TEST_P(SoldierDrainTest, EachSoldierTakesPointTwoEveryPhysicsStepWhileThePlayerIdles) {
    frame_time = 0.02; // one physics step a frame
    const int soldiers = GetParam();
    seed_for_draws({1, 1});
    make_player({0, 0, -6});
    // Two soldiers stand at x -0.5 and 0.5, so the player at (0, 0, -1) is sqrt(0.25 + 1), about
    // 1.12 m, from both: inside the reach of 1.2.
    std::vector<man1_behaviour*> all;
    for (int k = 0; k < soldiers; ++k)
        all.push_back(&make_soldier("man" + std::to_string(k + 1),
                                    {soldiers == 1 ? 0.0f : -0.5f + static_cast<float>(k), 0, 0}));
    start_soldiers(all);
    EXPECT_EQ(GM::Player_Health, 100.0f);
    enter_reach(*all[0], {0, 0, -1});
    // 32-bit arithmetic, one subtraction per soldier per step, the entry step included.
    float expected = 100.0f;
    // Subtracting step by step repeats the rounding of the game's own subtractions; a product such
    // as 100 - 0.2 * n could differ in the last bits and fail the exact comparison.
    for (int k = 0; k < soldiers; ++k) expected -= 0.2f;
    EXPECT_EQ(GM::Player_Health, expected);
    EXPECT_EQ(heart_text(), "99"); // 99.8, and 99.6 with two
    for (int i = 0; i < 15; ++i) { // 0.3 s, before the hurt clip
        step();
        for (int k = 0; k < soldiers; ++k) expected -= 0.2f;
        EXPECT_EQ(GM::Player_Health, expected) << "step " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(OneAndTwo, SoldierDrainTest, ::testing::Values(1, 2));

TEST_F(SoldierTest, NothingIsDrainedWhileAMissionLoads) {
    man1_behaviour& s = standing_soldier();
    GM::GAME_STARTED = false;
    enter_reach(s, {0, 0, -1});
    run_seconds(3);
    EXPECT_EQ(GM::Player_Health, 100.0f);
    EXPECT_EQ(heart_text(), "100");
}

TEST_F(SoldierTest, NoDrainDuringTheHurtClipAndItResumesAfter) {
    frame_time = 0.02;
    man1_behaviour& s = standing_soldier();
    enter_reach(s, {0, 0, -1});
    int drained_in_hurt = 0, drained_after = 0;
    for (int i = 0; i < 125; ++i) { // 2.5 s
        // A step reads the clip of the frame before.
        const bool hurt = player_clip() == "Head Hit";
        const float before = GM::Player_Health;
        step();
        const bool drained = GM::Player_Health < before;
        if (hurt) drained_in_hurt += drained;
        if (world.time_seconds() > 2.2) drained_after += drained;
    }
    EXPECT_EQ(drained_in_hurt, 0);
    EXPECT_GT(drained_after, 10);
}

TEST_F(SoldierTest, ExactlyZeroIsStillAliveAndTheStepAfterMinusPointTwoCallsTheDeath) {
    frame_time = 0.02;
    man1_behaviour& s = standing_soldier();
    // The entry step takes 0.2 to exactly 0, which is not below zero, so the player lives; the
    // next step drains to -0.2; the one after finds the value below zero and calls the death
    // instead of draining.
    GM::Player_Health = 0.2f;
    enter_reach(s, {0, 0, -1});
    EXPECT_EQ(GM::Player_Health, 0.0f);
    EXPECT_EQ(heart_text(), "0");
    EXPECT_FALSE(GM::Player_is_Dead);
    step();
    EXPECT_LT(GM::Player_Health, 0.0f);
    EXPECT_NEAR(GM::Player_Health, -0.2f, 1e-6f);
    EXPECT_EQ(heart_text(), "0");
    EXPECT_FALSE(GM::Player_is_Dead);
    step();
    EXPECT_TRUE(GM::Player_is_Dead);
    EXPECT_TRUE(logged("Player Dead ||current clip:Idle"));
    EXPECT_EQ(heart_text(), "0");
    EXPECT_NEAR(GM::Player_Health, -0.2f, 1e-6f); // no more drain once it is used up
}

TEST_F(SoldierTest, FullHealthLastsFiveHundredAndOneDrainsInThirtyTwoBitFloats) {
    frame_time = 0.02;
    man1_behaviour& s = standing_soldier();
    enter_reach(s, {0, 0, -1});
    int drains = 1; // the entry step's
    int steps_since_drain = 0;
    float after_500 = -1;
    // The cap ends the loop if the death does not come. 501 drains take about 10 s, and the pause
    // of the hurt clip adds some 1.4 s, so roughly 575 of the 1000 steps are used.
    for (int i = 0; i < 1000 && !GM::Player_is_Dead; ++i) {
        const float before = GM::Player_Health;
        step();
        ++steps_since_drain;
        if (GM::Player_Health < before) {
            ++drains;
            steps_since_drain = 0;
            if (drains == 500) after_500 = GM::Player_Health;
        }
    }
    ASSERT_TRUE(GM::Player_is_Dead);
    // Without rounding, 500 drains of 0.2 would give exactly 0; in 32-bit floats a small positive
    // rest is left. The player is alive either way, so a 501st drain takes the value below zero.
    EXPECT_NEAR(after_500, 0.000377f, 0.000002f);
    EXPECT_EQ(drains, 501);
    EXPECT_EQ(steps_since_drain, 1); // the death came in the step after the last drain
    EXPECT_NEAR(GM::Player_Health, -0.1996f, 0.0001f);
    EXPECT_EQ(heart_text(), "0");
}

TEST_F(SoldierTest, ThePlayersPunchTakesHalfAPointAStepAndKillsTheSoldier) {
    frame_time = 0.02;
    man1_behaviour& s = standing_soldier();
    enter_reach(s, {0, 0, -1});
    // The player's punch has to wait: the hurt sequence holds in_attack_mode until about 1.83 s
    // after the entry.
    run_seconds(2); // past the hurt sequence
    ASSERT_FALSE(sequencer->in_attack_mode);
    ASSERT_EQ(player_clip(), "Idle");
    sequencer->hand_attack();
    int punched_steps = 0;
    double died_at = -1;
    for (int i = 0; i < 150 && died_at < 0; ++i) {
        const bool punching = player_clip() == "Punching"; // as this step reads it
        const float health = GM::Player_Health, enemy = s.enemy_health;
        step();
        if (!punching) continue;
        // The step that finds the soldier's health used up kills it without taking a further half
        // point, so it is not counted.
        if (s.this_obj_dead) {
            died_at = world.time_seconds();
            break;
        }
        ++punched_steps;
        // Halves are exact in a float, so equality holds all the way from 30 down to 0.
        EXPECT_EQ(s.enemy_health, enemy - 0.5f);
        EXPECT_EQ(GM::Player_Health, health); // nothing taken from a punching player
    }
    // 30 health at 0.5 a step: 60 steps (1.2 s of the 1.6 s clip), dead at the next.
    EXPECT_EQ(punched_steps, 60);
    ASSERT_GT(died_at, 0);
    EXPECT_EQ(lines_with("man1 iS Dead"), 1);
    // A dead soldier takes nothing: back in the idle clip the player keeps their health.
    const float health = GM::Player_Health;
    run_seconds(3);
    EXPECT_EQ(player_clip(), "Idle");
    EXPECT_EQ(GM::Player_Health, health);
    EXPECT_EQ(lines_with("man1 iS Dead"), 1);
}

TEST_F(SoldierTest, AShotSoldierWalksOnAndDiesAtItsFirstContactThenGoesTenSecondsLater) {
    frame_time = 0.02;
    seed_for_draws({0});
    make_player({-25, 0, -25});
    man1_behaviour& s = make_soldier("man1", waypoint(0) + Vec3(0, 0, -10));
    start_soldiers({&s});
    // A negative value does not kill by itself; the soldier acts on it at a contact in its reach,
    // so it runs on for the next second.
    s.enemy_health = -1; // what the gun does
    const Vec3 shot_at = s.object().position();
    run_seconds(1);
    EXPECT_GT(glm::distance(s.object().position(), shot_at), 4.0f);
    EXPECT_FALSE(s.this_obj_dead);

    enter_reach(s, s.object().position() + Vec3(0.9f, 0, 0));
    const double died = world.time_seconds();
    EXPECT_TRUE(s.this_obj_dead);
    EXPECT_EQ(GM::Player_Health, 100.0f); // dead before it could drain
    EXPECT_FLOAT_EQ(s.agent->speed, 0.0f);
    EXPECT_TRUE(s.anim->get_bool("die"));
    // Goes empty when the object is removed, whereas s would dangle, so nothing reads s after
    // this. The checks at about 9.9 s and 10.1 s bracket the removal.
    Ref<SceneObject> soldier(s.object());
    while (world.time_seconds() < died + 9.9) step();
    ASSERT_TRUE(soldier);
    EXPECT_EQ(GM::Player_Health, 100.0f);
    EXPECT_EQ(lines_with("man1 iS Dead"), 1);
    run_seconds(0.2);
    EXPECT_FALSE(soldier);
}

// ---- open points

TEST_F(SoldierTest, ARemovedSoldierGivesThePlayerBackWhatItsHurtSequenceOwes) {
    // The times fall into the stages of the sequence: 0.05 before the lock at 0.1, 0.25 between
    // the lock and the hurt at 0.4, and 0.6 and 1.5 while hurm is set, which lasts to 1.83.
    for (const double after : {0.05, 0.25, 0.6, 1.5}) {
        SCOPED_TRACE(after);
        man1_behaviour& s = standing_soldier();
        // Entering in the running clip, so that the opening pulses are set.
        player->get_component<Animator>()->force_state("Running");
        enter_reach(s, {0, 0, -1});
        run_seconds(after);
        world.destroy(s.object());
        step();
        EXPECT_FALSE(sequencer->in_attack_mode);
        EXPECT_FALSE(player_param("hurm"));
        EXPECT_FALSE(player_param("attack_idle"));
        EXPECT_TRUE(player_param("hurm_idle"));
        world.destroy(*player);
        step();
    }
}

TEST_F(SoldierTest, ASoldierSpawnedOverThePlayerIgnoresTheEntryBeforeItsStartSequence) {
    // Small frames, so that the loop can stop after the entry but before the soldier has fetched
    // its references.
    frame_time = 0.01;
    make_player({0, 0, -1});
    seed_for_draws({1});
    man1_behaviour& s = make_soldier("man1", {0, 0, 0});
    const auto& probe = *s.object().get_component<testing::EntryProbe>();
    while (probe.entries == 0 && world.time_seconds() < 0.1) step();
    ASSERT_EQ(probe.entries, 1);
    ASSERT_FALSE(s.target);
    // The entry came before the references: no punch and no hurt sequence, then or later.
    while (world.time_seconds() < 2.0) {
        step();
        EXPECT_FALSE(sequencer->in_attack_mode);
        EXPECT_FALSE(player_param("hurm"));
        EXPECT_FALSE(s.object().get_component<Animator>()->get_bool("idle_punch"));
    }
    for (const LogLine& l : log) EXPECT_NE(l.level, LogLevel::error) << l.text;
}

TEST_F(SoldierTest, WithoutALevelManagerTheDeathIsSkippedWithOneErrorLine) {
    frame_time = 0.02;
    world.destroy(*manager);
    // Cleared because the pointer would dangle. The manager is destroyed, and a step run, before
    // the soldier is made, so the soldier finds none when it starts.
    manager = nullptr;
    step();
    man1_behaviour& s = standing_soldier();
    GM::Player_Health = -1;
    enter_reach(s, {0, 0, -1});
    run_seconds(1);
    EXPECT_FALSE(GM::Player_is_Dead);
    const int errors = static_cast<int>(std::count_if(
        log.begin(), log.end(), [](const LogLine& l) { return l.level == LogLevel::error; }));
    // One second is many physics steps in reach with the health already below zero, so this shows
    // that the line is not repeated at each step.
    EXPECT_EQ(errors, 1);
}

TEST_F(SoldierTest, TestActionHurtsThePlayerAndTakesHalfAPoint) {
    man1_behaviour& s = standing_soldier();
    // No contact is involved, as the player is 6 m away: the call itself takes 0.5 and starts the
    // hurt sequence, whose hurm comes at 0.4 s, within the 0.5 s run here.
    s.test_Action();
    EXPECT_EQ(GM::Player_Health, 99.5f);
    EXPECT_EQ(heart_text(), "99");
    run_seconds(0.5);
    EXPECT_TRUE(player_param("hurm"));
    EXPECT_TRUE(sequencer->in_attack_mode);
}

} // namespace
} // namespace toni
