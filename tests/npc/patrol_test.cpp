/*
 * Tests guards that walk a waypoint loop or stand still, and the trigger round them that drains
 * and hurts the player. SetUp builds the scene and its navigation; a test then seeds the random
 * generator to fix a guard's route, lets the guard's start finish and teleports the player in or
 * out of the reach, waiting for a physics step before it checks the effect. Health and the game
 * flags are statics of GameManager that outlive a test, so the fixture resets them at both ends.
 */
#include "game/missions/Scene14_2Manager.h"
#include "game/missions/register_missions_types.h"
#include "game/npc/Patrol.h"
#include "game/player/characterController.h"
#include "game/player/register_player_types.h"
#include "game/state/GameManager.h"
#include "game/state/game_state.h"
#include "platform/core/random.h"
#include "platform/input/input_system.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/static_geometry.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/graphic.h"
#include "tests/npc/npc_world.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace toni {
namespace {

using GM = GameManager;

// The values are those of the draw from [0, 3) that picks the route: seed_for compares them with
// random_range directly, and the first test uses them as array indices, so they cannot be
// renumbered freely.
enum RouteKind { centre_route = 0, hood_route = 1, standing = 2 };

// A 60 x 60 ground with the two 13-waypoint loops (radius 6 round (-15, 0, 0) and (15, 0, 0)),
// "top_panel" with the heart label as child 1, "gate" with a level manager that is never started
// (its death sequence is the only part used), and the simple player "Aladdine" standing 20 m
// south of the origin in its idle clip.
class PatrolTest : public testing::NpcWorld {
protected:
    PatrolTest() {
        register_player_types();
        register_missions_types();
        // The statics may still hold what an earlier test left. The reset has to precede the two
        // assignments below, or it could undo them.
        reset_game_state();
        GM::Player_Health = 100;
        GM::GAME_STARTED = true;
    }
    ~PatrolTest() override { reset_game_state(); }

    void SetUp() override {
        ground();
        loop("AI_patrol_center", {-15, 0, 0});
        loop("AI_patrol_hood", {15, 0, 0});
        auto& top = world.create_object("top_panel");
        // Created first only to take child index 0, which leaves index 1 to the heart label.
        world.create_detached("txt_money", &top);
        heart = &world.create_detached("txt_heart", &top);
        heart->add_component<Text>().set_text("100");
        world.adopt(top);
        player = &simple_player({0, 0, -20});
        auto& gate = world.create_detached("gate", nullptr);
        manager = &gate.add_component<Scene14_2Manager>();
        // Has to come before the gate is adopted, or the manager could be started when the object
        // goes live.
        manager->set_enabled(false);
        manager->Player = player;
        manager->Player_anim = player->get_component<Animator>();
        manager->dur_die = 1000; // the test ends long before the retry would start
        world.adopt(gate);
        NavGeometry geometry;
        // Navigation is built once, from the static colliders present now; geometry that a test
        // adds later is not part of it.
        gather_static_colliders(world, geometry);
        ASSERT_TRUE(world.system<NavigationSystem>()->build(geometry));
        step();
    }

    // Spaces the waypoints evenly on a circle of radius 6, starting at +z and turning towards +x.
    // Waypoint 0 is at centre + (0, 0, 6), and with 13 of them each lies about 27.7 degrees, or
    // 2.9 m, from the one before.
    void loop(const char* name, const Vec3& centre) {
        auto& parent = world.create_object(name);
        for (int i = 0; i < Patrol::k_route_length; ++i) {
            const float a = 2 * std::numbers::pi_v<float> * i / Patrol::k_route_length;
            world.create_detached("wp" + std::to_string(i), &parent)
                .set_position(centre + 6.0f * Vec3(std::sin(a), 0, std::cos(a)));
        }
    }

    SceneObject& simple_player(const Vec3& feet) {
        auto& o = world.create_detached("Aladdine", nullptr);
        o.set_tag("Player");
        o.set_position(feet);
        auto& capsule = o.add_component<CapsuleCollider>();
        capsule.radius = 0.4f;
        capsule.height = 1.8f;
        capsule.center = {0, 0.9f, 0};
        // Contacts cannot tip the capsule over, so the player stays upright.
        o.add_component<Rigidbody>().freeze_rotation = true;
        o.add_component<Animator>().controller_name = "simple_player";
        o.add_component<characterController>();
        world.adopt(o);
        return o;
    }

    // A guard as the scene's templates make it; its route draw is made to come out as `kind`.
    Patrol& guard(const Vec3& feet, RouteKind kind, float health = 30) {
        // The guard's start makes the draw this prepares, so nothing else may use the generator in
        // between, or the route could come out differently.
        seed_for(kind);
        auto& o = world.create_detached("guard", nullptr);
        o.set_tag("Enemy");
        o.set_position(feet);
        auto& capsule = o.add_component<CapsuleCollider>();
        capsule.radius = 0.4f;
        capsule.height = 1.8f;
        capsule.center = {0, 0.9f, 0};
        o.add_component<Rigidbody>();
        o.add_component<NavMeshAgent>();
        o.add_component<Animator>().controller_name = "guard";
        o.add_component<mThirdPersonCharacter>();
        auto& reach = o.add_component<SphereCollider>();
        reach.is_trigger = true;
        reach.radius = 1.2f;
        reach.center = {0, 0.9f, 0};
        auto& p = o.add_component<Patrol>();
        // Set before adoption, so the guard's start already finds the chosen health; 0 gives the
        // dead guards of the tests below.
        p.enemy_health = health;
        world.adopt(o);
        return p;
    }

    // The next draw from [0, 3) gives `kind`.
    static void seed_for(int kind) {
        // Tries seeds 1, 2, 3 and so on until the first draw matches, then seeds again, because
        // the trial draw has used up the value the guard is to get. A kind outside 0 to 2 would
        // keep the loop running for ever.
        for (uint64_t seed = 1;; ++seed) {
            seed_random(seed);
            if (random_range(0, 3) != kind) continue;
            seed_random(seed);
            return;
        }
    }

    // A standing guard at the origin, started.
    Patrol& started_guard(float health = 30) {
        Patrol& g = guard({0, 0, 0}, standing, health);
        // The start takes more than one frame. 0.2 s is about 12 frames at 60 a second, well over
        // the 4 that the route test allows for it.
        run_seconds(0.2);
        EXPECT_TRUE(g.onstart_completed);
        return g;
    }

    // Teleports the player beside the origin, inside a guard's reach there, and runs frames
    // until a physics step has seen it there.
    void enter_reach() {
        // At 1 m the two solid capsules, 0.4 each, stay 0.2 apart and do not push each other,
        // while the player's capsule still overlaps the guard's trigger sphere of radius 1.2.
        player->set_position({1.0f, 0, 0});
        // With 50 physics steps to 60 frames a second, a frame can pass without a step, so the
        // loop watches the step counter instead of running one frame.
        const uint64_t steps = world.fixed_step_count();
        while (world.fixed_step_count() == steps) step();
    }
    // Waits for a physics step as the entry does, so that the guard's reaction to the exit can be
    // checked on return.
    void leave_reach() {
        player->set_position({0, 0, -20});
        const uint64_t steps = world.fixed_step_count();
        while (world.fixed_step_count() == steps) step();
    }

    characterController& controller() const {
        return *player->get_component<characterController>();
    }
    Animator& player_anim() const { return *player->get_component<Animator>(); }
    InputSystem& input() const { return *world.system<InputSystem>(); }
    // The order is idle, walk, attack, die, and the expected vectors in the tests depend on it.
    static std::vector<bool> guard_parameters(const Patrol& g) {
        std::vector<bool> out;
        for (const char* p : {"idle", "walk", "attack", "die"}) out.push_back(g.anim->get_bool(p));
        return out;
    }
    // Counts log lines equal to the whole text; a line that merely contains it does not count.
    int count_logged(const std::string& text) const {
        const auto texts = log_texts();
        return static_cast<int>(std::count(texts.begin(), texts.end(), text));
    }

    SceneObject* heart = nullptr;
    SceneObject* player = nullptr;
    Scene14_2Manager* manager = nullptr;
};

// ---- routes

TEST_F(PatrolTest, EachRouteKindComesUpAboutAThirdOfTheTime) {
    constexpr int k_guards = 900;
    int kinds[3] = {};
    SceneObject& centre = *world.find("AI_patrol_center");
    SceneObject& hood = *world.find("AI_patrol_hood");
    for (uint64_t seed = 1; seed <= k_guards; ++seed) {
        // A fixed seed for each guard makes the tally the same on every run, so the bounds below
        // cannot fail by chance now and then.
        seed_random(seed * 7919);
        // Only what the draw needs: no agent, so nothing walks.
        auto& o = world.create_object("guard");
        auto& g = o.add_component<Patrol>();
        // A standing guard keeps this speed and a guard on a route gets 8, which is what the two
        // speed checks below tell apart.
        g.speed = 3; // the template's
        run_frames(4);
        ASSERT_TRUE(g.onstart_completed);
        EXPECT_EQ(g.Levelmanager_obj.get(), world.find("gate"));
        if (g.points.empty()) {
            ++kinds[standing];
            EXPECT_FLOAT_EQ(g.speed, 3.0f);
        } else {
            ASSERT_EQ(g.points.size(), 13u);
            // The first waypoint decides which loop it has to be; the next line then demands all
            // 13 children of that loop, in child order.
            SceneObject& route = g.points[0] == centre.child(0) ? centre : hood;
            for (int i = 0; i < 13; ++i) ASSERT_EQ(g.points[i].get(), route.child(i));
            ++kinds[&route == &centre ? centre_route : hood_route];
            EXPECT_FLOAT_EQ(g.speed, 8.0f);
        }
        world.destroy(o);
    }
    for (int kind = 0; kind < 3; ++kind) {
        // A third is 300; four standard deviations are about 57.
        EXPECT_GT(kinds[kind], 240) << "kind " << kind;
        EXPECT_LT(kinds[kind], 360) << "kind " << kind;
    }
    // Only a standing draw logs this line, once for each guard, so the log has to agree with the
    // tally.
    EXPECT_EQ(count_logged("type standing enemy"), kinds[standing]);
}

TEST_F(PatrolTest, AGuardOnARouteWalksWaypointsZeroToTwelveAndStartsAgain) {
    for (RouteKind kind : {centre_route, hood_route}) {
        SCOPED_TRACE(kind == centre_route ? "centre" : "hood");
        SceneObject& route =
            *world.find(kind == centre_route ? "AI_patrol_center" : "AI_patrol_hood");
        // Two metres beyond waypoint 0, so the guard has to walk to it before it asks for the next
        // one.
        Patrol& g = guard(route.child(0)->position() + Vec3(0, 0, 2), kind);
        std::vector<int> asked; // waypoints in the order they were asked for
        int last = g.destPoint;
        for (int frame = 0; frame < 12 * 60; ++frame) {
            step();
            if (g.destPoint == last) continue;
            // destPoint has already moved past the waypoint just asked for. Adding 12 modulo 13
            // goes one back without turning negative: 1 gives 0, and 0 gives 12.
            const int wanted = (g.destPoint + 12) % 13;
            if (!asked.empty()) {
                // The one before was reached (within the half unit that asks for the next).
                const Vec3 p = g.object().position(), w = route.child(asked.back())->position();
                // Height is left out. At 8 m/s a frame covers about 0.13 m, so 0.75 leaves room
                // for the guard's movement in the frame that made the request.
                EXPECT_LT(glm::distance(Vec2(p.x, p.z), Vec2(w.x, w.z)), 0.75f);
            }
            asked.push_back(wanted);
            last = g.destPoint;
        }
        ASSERT_GE(asked.size(), 15u); // 36.6 m a loop at 8 m/s: more than twice round
        // Fifteen requests or more include the wrap: entry 12 has to be waypoint 12, and entry 13
        // waypoint 0 again.
        for (size_t i = 0; i < asked.size(); ++i) EXPECT_EQ(asked[i], static_cast<int>(i % 13));
        EXPECT_EQ(guard_parameters(g), (std::vector<bool>{false, true, false, false}));
        EXPECT_EQ(g.anim->current_clip_name(), "twoheaded walking");
        world.destroy(g.object());
        step();
    }
}

TEST_F(PatrolTest, OnlyTheTemplatesChaseFlagMakesAGuardLeaveItsRoute) {
    for (bool chase : {false, true}) {
        SCOPED_TRACE(chase ? "chase flag set" : "chase flag clear");
        SceneObject& route = *world.find("AI_patrol_center");
        GM::GAME_STARTED = false; // the player is not drained meanwhile
        Patrol& g = guard(route.child(0)->position(), centre_route);
        g.stop_patrol_start_chase = chase;
        player->set_position(route.child(6)->position() + Vec3(0, 0, 1.5f));
        // A patrolling guard can come near the player too, since waypoint 6 is on its loop. The
        // distance is therefore checked only for the chasing guard, and the other is judged by its
        // path, which has to end at a waypoint.
        float nearest_to_player = 1e9f;
        for (int frame = 0; frame < 4 * 60; ++frame) {
            step();
            nearest_to_player = std::min(nearest_to_player,
                                         glm::distance(g.object().position(), player->position()));
        }
        const Vec3 end = g.agent->path_end();
        if (chase) {
            EXPECT_LT(glm::distance(end, player->position()), 0.75f);
            EXPECT_FLOAT_EQ(g.agent->speed, 10.0f);
            EXPECT_LT(nearest_to_player, 1.5f);
        } else {
            float to_route = 1e9f;
            for (int i = 0; i < 13; ++i)
                to_route = std::min(to_route, glm::distance(end, route.child(i)->position()));
            EXPECT_LT(to_route, 0.5f);
            EXPECT_FLOAT_EQ(g.agent->speed, 8.0f);
        }
        world.destroy(g.object());
        player->set_position({0, 0, -20});
        step();
    }
}

// ---- the reach

TEST_F(PatrolTest, ThePlayerIdlingInTheReachLosesHalfAPointEachPhysicsStep) {
    Patrol& g = started_guard();
    enter_reach();
    ASSERT_LT(GM::Player_Health, 100.0f);
    // The step that enter_reach waited for has already drained something, so the measurement
    // starts from the health left after it and not from 100.
    const float from = GM::Player_Health;
    const uint64_t steps = world.fixed_step_count();
    run_seconds(1.0);
    EXPECT_EQ(player_anim().current_clip_name(), "idle correct");
    // Counting the steps that really ran keeps the comparison exact, however they fall on the
    // frames: 50 steps give 25 points.
    const auto drained = static_cast<float>(world.fixed_step_count() - steps) * 0.5f;
    EXPECT_FLOAT_EQ(from - GM::Player_Health, drained);
    EXPECT_NEAR(from - GM::Player_Health, 25.0f, 0.5f); // 50 steps a second
    // The label shows the health cut to a whole number, so 74.5 reads 74.
    EXPECT_EQ(heart->get_component<Text>()->text(),
              std::to_string(static_cast<int>(GM::Player_Health)));
    EXPECT_FLOAT_EQ(g.enemy_health, 30.0f);
}

TEST_F(PatrolTest, ADeadGuardAndAGuardWhileAMissionLoadsTakeNothing) {
    struct Row {
        const char* what;
        bool game_started;
        float guard_health;
    };
    for (Row row : {Row{"mission loading", false, 30}, Row{"dead guard", true, 0}}) {
        SCOPED_TRACE(row.what);
        GM::GAME_STARTED = row.game_started;
        GM::Player_Health = 100;
        Patrol& g = started_guard(row.guard_health);
        enter_reach();
        run_seconds(1.0);
        EXPECT_EQ(player_anim().current_clip_name(), "idle correct");
        EXPECT_FLOAT_EQ(GM::Player_Health, 100.0f);
        EXPECT_EQ(heart->get_component<Text>()->text(), "100");
        EXPECT_EQ(g.this_obj_dead, row.guard_health <= 0);
        leave_reach();
        world.destroy(g.object());
        step();
    }
    // The live guard of the first round adds no line, and the dead one of the second reports once
    // although the player stays in its reach for a second.
    EXPECT_EQ(count_logged("guard iS Dead"), 1);
}

TEST_F(PatrolTest, TheEntryLocksThePlayerAtOnceAndHurtsItForThreePointThreeSeconds) {
    Patrol& g = started_guard();
    GM::GAME_STARTED = false; // no drain: health stays out of the way
    enter_reach();
    // The entry came during the frame that has just run, so times measured from here can be
    // slightly short; the lower bound on the injury's start allows one frame for that.
    const double entered = world.time_seconds();
    EXPECT_TRUE(controller().in_attack_mode);
    // The standing guard is not in its walking clip: idle and attack.
    EXPECT_EQ(guard_parameters(g), (std::vector<bool>{true, false, true, false}));
    step();
    EXPECT_EQ(g.anim->current_clip_name(), "Guard Attack");

    // Held input does not move a locked player.
    input().push(InputEvent::joystick_event(true, {0.0f, 1.0f}));
    const Vec3 at = player->position();
    // -1 stands for "not seen yet", so only the first switch on and the first switch off after it
    // are recorded.
    double injury_on = -1, injury_off = -1;
    // Four seconds hold the 1.5 s before the injury, its 1.8 s and another 0.7 s in which the
    // freed player can walk, which the last check needs.
    while (world.time_seconds() - entered < 4.0) {
        step();
        const bool injury = player_anim().get_bool("injury");
        if (injury && injury_on < 0) injury_on = world.time_seconds() - entered;
        if (!injury && injury_on >= 0 && injury_off < 0) {
            injury_off = world.time_seconds() - entered;
            // The lock has to be gone, and idle set, by the end of the very frame in which the
            // injury ends.
            EXPECT_FALSE(controller().in_attack_mode);
            EXPECT_TRUE(player_anim().get_bool("idle"));
        }
        if (injury_off < 0) {
            EXPECT_TRUE(controller().in_attack_mode);
            EXPECT_LT(glm::distance(player->position(), at), 1e-3f);
        }
    }
    constexpr double k_frame = 1.0 / 60;
    EXPECT_GE(injury_on, 1.5 - k_frame);
    EXPECT_LE(injury_on, 1.5 + 2 * k_frame);
    EXPECT_GE(injury_off - injury_on, 1.8 - k_frame);
    EXPECT_LE(injury_off - injury_on, 1.8 + 2 * k_frame);
    EXPECT_GT(glm::distance(player->position(), at), 0.1f) << "free again, it walks";
}

TEST_F(PatrolTest, LeavingTheReachSetsWalkOnlyAlsoOnADeadGuard) {
    struct Row {
        const char* what;
        float guard_health;
        bool player_dead;
        std::vector<bool> after; // idle, walk, attack, die
    };
    for (const Row& row : {Row{"live guard", 30, false, {false, true, false, false}},
                           Row{"dead guard", 0, false, {false, true, false, false}},
                           Row{"player dead", 30, true, {true, false, true, false}}}) {
        SCOPED_TRACE(row.what);
        GM::GAME_STARTED = false;
        Patrol& g = started_guard(row.guard_health);
        enter_reach();
        step();
        // Set between entry and exit, so it is the exit that finds the player dead; the guard then
        // keeps the idle and attack that the entry gave it.
        GM::Player_is_Dead = row.player_dead;
        leave_reach();
        EXPECT_EQ(guard_parameters(g), row.after);
        GM::Player_is_Dead = false;
        world.destroy(g.object());
        step();
    }
}

TEST_F(PatrolTest, ThePlayersAttackClipDrainsTheGuardUntilItDies) {
    Patrol& g = started_guard();
    enter_reach();
    const float health_at_entry = GM::Player_Health;
    controller().Attack();
    step();
    ASSERT_EQ(player_anim().current_clip_name(), "attack 3 big");
    // The baselines are taken once the attack clip is playing, because physics steps before that
    // could still drain the player.
    const float player_health = GM::Player_Health;
    const float guard_health = g.enemy_health;
    const uint64_t steps = world.fixed_step_count();
    // Twelve frames are 0.2 s, about 10 physics steps, so the guard loses about 5 of its 30 points
    // and is still alive afterwards.
    run_frames(12);
    EXPECT_FLOAT_EQ(guard_health - g.enemy_health,
                    0.5f * static_cast<float>(world.fixed_step_count() - steps));
    EXPECT_FLOAT_EQ(GM::Player_Health, player_health) << "nothing drained during the attack";
    // Allows two steps of drain, 0.5 each, between the entry and the attack clip.
    EXPECT_LE(health_at_entry - player_health, 1.0f);

    // 30 points at 0.5 a step last 60 steps (1.2 s), well inside the 1.5 s before "injury".
    double died_at = -1;
    const double from = world.time_seconds();
    while (world.time_seconds() - from < 1.5 && died_at < 0) {
        step();
        if (g.this_obj_dead) died_at = world.time_seconds();
    }
    ASSERT_GT(died_at, 0);
    EXPECT_EQ(count_logged("guard iS Dead"), 1);
    EXPECT_EQ(guard_parameters(g), (std::vector<bool>{false, false, false, true}));
    EXPECT_FLOAT_EQ(g.agent->speed, 0.0f);
    // A dead guard stays in the world for 10 s: it has to be found until a frame before that, and
    // to be gone two frames after this loop.
    while (world.time_seconds() - died_at < 10.0 - 1.0 / 60) {
        step();
        ASSERT_NE(world.find("guard"), nullptr);
    }
    run_frames(2);
    EXPECT_EQ(world.find("guard"), nullptr);
    EXPECT_EQ(count_logged("guard iS Dead"), 1);
}

TEST_F(PatrolTest, AGuardRemovedWhileItHurtsThePlayerFreesThePlayer) {
    // The two moments lie on either side of the injury's start at 1.5 s. After 0.5 s the player is
    // only locked; after 2 s the injury plays as well, and the removal has to undo both.
    for (double removed_after : {0.5, 2.0}) {
        SCOPED_TRACE(removed_after);
        GM::GAME_STARTED = false;
        Patrol& g = started_guard();
        enter_reach();
        run_seconds(removed_after);
        ASSERT_TRUE(controller().in_attack_mode);
        EXPECT_EQ(player_anim().get_bool("injury"), removed_after > 1.5);
        world.destroy(g.object());
        step();
        EXPECT_FALSE(controller().in_attack_mode);
        EXPECT_FALSE(player_anim().get_bool("injury"));
        EXPECT_TRUE(player_anim().get_bool("idle"));
        // The player has to be away before the next guard appears, because a guard that spawns
        // over the player starts no hurt sequence.
        leave_reach();
    }
    // One whose sequence has ended owes nothing: a lock set by someone else stays.
    Patrol& g = started_guard();
    enter_reach();
    leave_reach();
    // Outlasts the 1.5 + 1.8 = 3.3 s of the hurt sequence, so the lock set next cannot be the
    // guard's own.
    run_seconds(3.5);
    controller().in_attack_mode = true;
    world.destroy(g.object());
    step();
    EXPECT_TRUE(controller().in_attack_mode);
}

TEST_F(PatrolTest, AGuardSpawnedOverThePlayerWaitsForItsStartBeforeItsReachCounts) {
    player->set_position({1.0f, 0, 0});
    step();
    Patrol& g = guard({0, 0, 0}, standing);
    // Until the start sequence has looked the player up, the reach does nothing.
    // (In the frame that takes it, its physics steps came first.)
    while (!g.target) {
        step();
        EXPECT_FLOAT_EQ(GM::Player_Health, 100.0f);
    }
    run_seconds(0.5);
    EXPECT_LT(GM::Player_Health, 100.0f); // its stays count from then on
    // Stops the drain: at 25 points a second, the 4 s that follow would take the health below zero
    // and bring the death into the test. They are longer than the 3.3 s of a hurt sequence, so a
    // late one would show.
    GM::GAME_STARTED = false;
    // The entry came before the look-up: no hurt sequence, then or later.
    for (int frame = 0; frame < 4 * 60; ++frame) {
        step();
        ASSERT_FALSE(controller().in_attack_mode);
        ASSERT_FALSE(player_anim().get_bool("injury"));
    }
}

TEST_F(PatrolTest, HealthBelowZeroInTheReachCallsTheLevelManagersDeath) {
    Patrol& g = started_guard();
    // One step of drain takes 0.4 to -0.1, so the health is below zero almost at once.
    GM::Player_Health = 0.4f;
    enter_reach();
    run_frames(6);
    EXPECT_LT(GM::Player_Health, 0.0f);
    EXPECT_TRUE(GM::Player_is_Dead);
    // The simple player has no sequencer: its controller takes the death lock.
    EXPECT_TRUE(controller().in_death_mode);
    // rfind with position 0 can match only at the start of the line, so this compares the
    // beginning and leaves the clip name after it open.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const LogLine& l) {
        return l.text.rfind("Player Dead ||current clip:", 0) == 0;
    }));
    EXPECT_TRUE(g.anim->get_bool("idle"));
}

TEST_F(PatrolTest, WithoutALevelManagerOnGateTheDeathIsSkippedWithOneErrorLine) {
    // Removes the component and leaves the gate object in place. It has to happen before the guard
    // is made, since the guard's start looks the gate up.
    world.destroy(*manager);
    step();
    Patrol& g = started_guard();
    GM::Player_Health = -1;
    enter_reach();
    // About 50 physics steps find the health below zero in this second, so a single error line
    // shows that the message is not repeated.
    run_seconds(1.0);
    EXPECT_FALSE(GM::Player_is_Dead);
    const auto errors = std::count_if(log.begin(), log.end(),
                                      [](const LogLine& l) { return l.level == LogLevel::error; });
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(g.anim->get_bool("idle"));
}

} // namespace
} // namespace toni
