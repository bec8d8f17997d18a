/*
 * Checks the per-frame tick that turns input into walking, turning and the pair of animator
 * parameters "running_idle" and "idle_running". Tests push keys, joystick or a scripted axis
 * through the fixture, step the world, then compare the player's position, facing, clip and
 * parameters. The tick has a standing and a moving branch; the locks force the first, keep_running
 * the second, and duo_animation switches the tick off. Input stays in force until it is released,
 * so loops over rows let go and step before the next row.
 */
#include "tests/player/player_world.h"

#include "game/state/GameManager.h"

#include <cmath>
#include <string>
#include <vector>

namespace toni {
namespace {

class MovementTest : public testing::PlayerWorld {};

// The fixture sets Player_is_Dead to true before the component starts, so reading false here shows
// that the start hook cleared it and not that it was false all along.
TEST_F(MovementTest, TheStartHookTakesTheAnimatorAndClearsPlayerIsDead) {
    EXPECT_EQ(toni->anim.get(), &anim());
    EXPECT_FALSE(GameManager::Player_is_Dead);
}

// Each branch writes its pair of parameters when it first runs and then leaves them alone,
// even when someone else has changed the other one since.
TEST_F(MovementTest, EachBranchWritesItsParametersOnceThenLeavesThemAlone) {
    struct Row {
        const char* branch;
        bool moving;
        const char* set;     // by the branch
        const char* cleared; // by the branch, once
    };
    for (Row row : {Row{"standing", false, "running_idle", "idle_running"},
                    Row{"moving", true, "idle_running", "running_idle"}}) {
        if (row.moving) hold(Key::w);
        step();
        EXPECT_TRUE(param(row.set)) << row.branch;
        EXPECT_FALSE(param(row.cleared)) << row.branch;
        // Put the cleared parameter back behind the branch's back. If the branch wrote on every
        // frame, it would be false again after the ten frames.
        anim().set_bool(row.cleared, true);
        run_frames(10);
        EXPECT_TRUE(param(row.cleared)) << row.branch << ": written again";
        EXPECT_TRUE(param(row.set)) << row.branch;
        release(Key::w);
        anim().set_bool(row.cleared, false);
        step();
    }
}

TEST_F(MovementTest, LocksTakeTheStandingBranchEvenWithJoystickInput) {
    // Both locks go through the same steps by way of a member pointer: walk, lock, stand still
    // despite the deflected joystick, unlock, walk again.
    for (bool toni_animation::*lock :
         {&toni_animation::in_attack_mode, &toni_animation::in_death_mode}) {
        touch_joystick({0.5f, 1.0f});
        step();
        ASSERT_TRUE(param("idle_running"));
        const Vec3 at = player->position();
        const Quat facing = player->rotation();
        toni->*lock = true;
        run_frames(30);
        EXPECT_EQ(player->position(), at);
        EXPECT_EQ(player->rotation(), facing);
        EXPECT_TRUE(param("running_idle"));
        EXPECT_FALSE(param("idle_running"));
        EXPECT_EQ(clip(), "Idle");
        // Only while "running_idle" reads false does the standing branch write.
        anim().set_bool("idle_running", true);
        run_frames(5);
        EXPECT_TRUE(param("idle_running"));

        toni->*lock = false;
        // Cleared by hand, so that reading true after the next step proves the moving branch wrote
        // it.
        anim().set_bool("idle_running", false);
        step();
        EXPECT_TRUE(param("idle_running"));
        EXPECT_NE(player->position(), at);
        release_joystick();
        step();
    }
}

TEST_F(MovementTest, ARestingFingerOnTheJoystickPlaysTheRunningClipInPlace) {
    const Vec3 at = player->position();
    const Quat facing = player->rotation();
    touch_joystick({0.0f, 0.0f});
    run_seconds(0.5);
    EXPECT_TRUE(input->joystick_moved());
    EXPECT_EQ(clip(), "Running");
    EXPECT_EQ(player->position(), at);
    EXPECT_EQ(player->rotation(), facing);
    release_joystick();
    step();
    EXPECT_EQ(clip(), "Idle");
}

TEST_F(MovementTest, AFrameTimeOfZeroMovesAndTurnsNothing) {
    struct Row {
        const char* what;
        double real_delta;
        float time_scale;
    };
    // Two ways to a game delta of zero: no real time passes, or real time passes at time scale 0.
    // The branch is still chosen by input, so the running parameter is set although nothing moves.
    for (Row row : {Row{"a zero frame", 0.0, 1.0f}, Row{"paused", 1.0 / 60, 0.0f}}) {
        world.set_time_scale(row.time_scale);
        step(); // a new time scale counts from the next frame
        const Vec3 at = player->position();
        const Quat facing = player->rotation();
        hold(Key::w);
        hold(Key::d);
        for (int i = 0; i < 10; ++i) step(row.real_delta);
        EXPECT_EQ(player->position(), at) << row.what;
        EXPECT_EQ(player->rotation(), facing) << row.what;
        EXPECT_TRUE(param("idle_running")) << row.what; // the player still wants to move
        release(Key::w);
        release(Key::d);
        world.set_time_scale(1.0f);
        step();
    }
}

TEST_F(MovementTest, FullDeflectionTurns150DegreesAndWalks8UnitsASecond) {
    struct Row {
        const char* what;
        std::vector<Key> keys;
        Vec2 joystick; // used when no keys are given
        double seconds;
        double frame_time;
        float yaw;     // degrees, clockwise seen from above
        float forward; // world units along +z
    };
    // Each result is deflection times rate times seconds. Half deflection right for 1 s gives 0.5
    // * 150 = 75 degrees; a quarter forward for 2 s gives 0.25 * 8 * 2 = 4 units. The 30 fps row
    // must end at the same yaw as 60 fps.
    const std::vector<Row> rows = {
        {"d: right", {Key::d}, {}, 1.0, 1.0 / 60, 150, 0},
        {"right arrow at 30 fps", {Key::right}, {}, 1.0, 1.0 / 30, 150, 0},
        {"a: left", {Key::a}, {}, 0.5, 1.0 / 60, -75, 0},
        {"half deflection right", {}, {0.5f, 0}, 1.0, 1.0 / 60, 75, 0},
        {"w: forward", {Key::w}, {}, 1.0, 1.0 / 60, 0, 8},
        {"s: backwards", {Key::s}, {}, 0.5, 1.0 / 60, 0, -4},
        {"a quarter forward", {}, {0, 0.25f}, 2.0, 1.0 / 60, 0, 4},
    };
    for (const Row& row : rows) {
        player->set_position(Vec3(0.0f));
        player->set_rotation(k_identity);
        frame_time = row.frame_time;
        for (Key k : row.keys) hold(k);
        if (row.keys.empty()) touch_joystick(row.joystick);
        run_seconds(row.seconds);
        EXPECT_NEAR(yaw(), row.yaw, 0.01f) << row.what;
        EXPECT_NEAR(player->position().z, row.forward, 1e-3f) << row.what;
        EXPECT_NEAR(player->position().x, 0.0f, 1e-4f) << row.what;
        for (Key k : row.keys) release(k);
        release_joystick();
        step();
    }
}

TEST_F(MovementTest, TurningComesBeforeTheStepAlongTheNewFacing) {
    touch_joystick({1.0f, 1.0f}); // kept within the unit circle: 0.707 each way
    step();
    const float dt = 1.0f / 60;
    // In one frame the player turns 0.707 * 150 / 60 = 1.77 degrees and steps 0.707 * 8 / 60 =
    // 0.094 units. Turning first puts about 0.0029 of that step on x; stepping first would leave x
    // at 0.
    const float turned = std::sqrt(0.5f) * dt * 150 * k_deg_to_rad;
    const float stepped = std::sqrt(0.5f) * dt * 8;
    EXPECT_NEAR(player->position().x, std::sin(turned) * stepped, 1e-6f);
    EXPECT_NEAR(player->position().z, std::cos(turned) * stepped, 1e-6f);
}

TEST_F(MovementTest, KeepRunningRunsWithoutInputAtTheVerticalAxisRate) {
    toni->testing_keep_running();
    EXPECT_TRUE(toni->keep_running);
    run_seconds(0.5);
    EXPECT_EQ(clip(), "Running");
    EXPECT_EQ(player->position(), Vec3(0.0f)); // the axis rests
    // Half the axis for one second at 8 units a second gives the 4 units expected below.
    set_scripted_axis(Axis::vertical, 0.5f);
    run_seconds(1.0);
    EXPECT_NEAR(player->position().z, 4.0f, 1e-3f);
    // The second call switches it off. The scripted axis is not set back to 0, so the unchanged z
    // shows that the axis alone does not walk the player.
    toni->testing_keep_running();
    EXPECT_FALSE(toni->keep_running);
    step();
    EXPECT_TRUE(param("running_idle"));
    EXPECT_NEAR(player->position().z, 4.0f, 1e-3f);
}

TEST_F(MovementTest, WithoutFreeMovementTheTickTouchesNothing) {
    toni->duo_animation = false;
    // Clearing this gives the standing branch something to write too, so both parameters staying
    // false shows that neither branch ran.
    anim().set_bool("running_idle", false);
    hold(Key::w);
    run_frames(10);
    EXPECT_EQ(player->position(), Vec3(0.0f));
    EXPECT_FALSE(param("idle_running"));
    EXPECT_FALSE(param("running_idle"));
}

} // namespace
} // namespace toni
