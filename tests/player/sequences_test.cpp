/*
 * Plays the player's timed sequences frame by frame: attacks, hurts, deaths, respawns, cars and
 * jumps. A test starts one through act, as a button would, then steps and watches the clip, the
 * animator parameters and duo_animation, the flag that lets the walking tick run. Several
 * sequences look at the current clip first, so the clip at the call decides whether they play or
 * end early, and an early end can leave walking off. Parameters that send the animator on are
 * often up for a single frame, so they are checked right after the step that raises them.
 */
#include "tests/player/player_world.h"

#include "game/state/GameManager.h"

#include <functional>
#include <string>
#include <vector>

namespace toni {
namespace {

class SequencesTest : public testing::PlayerWorld {
protected:
    // Game time from now until `done` first holds after a frame, which is the last frame run
    // (-1 when it has not within `limit` seconds).
    double seconds_until(const std::function<bool()>& done, double limit = 10.0) {
        const double from = world.time_seconds();
        while (world.time_seconds() - from < limit) {
            step();
            if (done()) return world.time_seconds() - from;
        }
        return -1;
    }
    // Frames (up to `limit` seconds) after which the parameter read true.
    int frames_reading(const char* parameter, double limit) {
        // Counts the frames at whose end the parameter is true, so a one-step pulse gives 1 and a
        // parameter left set gives a larger number.
        int n = 0;
        run_watching(limit, [&] { n += param(parameter) ? 1 : 0; });
        return n;
    }
    static constexpr double k_frame = 1.0 / 60;
};

// ---- actions that open on the clip they start from

struct AttackRow {
    const char* what;
    void (toni_animation::*operation)();
    const char* parameter;
    const char* clip;
    double length; // seconds
};

TEST_F(SequencesTest, AnAttackFromIdlePlaysItsClipForItsLengthAndGivesWalkingBack) {
    for (AttackRow row :
         {AttackRow{"punch", &toni_animation::hand_attack, "attack_hand", "Punching", 1.6},
          AttackRow{"gun", &toni_animation::gun_attack, "attack_gun", "Shooting", 0.56}}) {
        // The lambda takes copies of the pointer and the operation, so it does not depend on the
        // loop's row.
        act([t = toni, op = row.operation] { (t->*op)(); });
        EXPECT_FALSE(toni->duo_animation) << row.what;
        EXPECT_EQ(clip(), "Idle") << row.what; // the 0.01 s opening
        step();
        EXPECT_TRUE(param(row.parameter)) << row.what;
        EXPECT_EQ(clip(), row.clip) << row.what;
        const double played = seconds_until([&] { return clip() == "Idle"; });
        // The wait starts one step after the call, with the clip already showing. For the 1.6 s
        // punch the measured time must lie between about 1.583 and 1.633 s.
        EXPECT_GE(played, row.length - k_frame) << row.what;
        EXPECT_LE(played, row.length + 2 * k_frame) << row.what;
        EXPECT_TRUE(param("attack_idle")) << row.what; // the one-step pulse back
        step();
        EXPECT_FALSE(param("attack_idle")) << row.what;
        EXPECT_FALSE(param(row.parameter)) << row.what;
        EXPECT_TRUE(toni->duo_animation) << row.what;
        hold(Key::w);
        step();
        EXPECT_GT(player->position().z, 0.0f) << row.what;
        release(Key::w);
        // Lets the player come back to idle and returns it to the origin, so the next attack
        // starts from the idle clip and its z check starts from 0.
        run_seconds(0.2);
        player->set_position(Vec3(0.0f));
    }
}

TEST_F(SequencesTest, APunchFromTheRunningClipPlaysNothingAndLeavesWalkingOffUntilALaterOneEnds) {
    hold(Key::w);
    run_seconds(0.5);
    ASSERT_EQ(clip(), "Running");
    act([&] { toni->hand_attack(); });
    // Taken after the frame of the call, since the player's tick runs before the action and may
    // still have walked in that frame.
    const Vec3 stopped_at = player->position();
    bool punched = false;
    // Checked after each frame, as a punch that began and ended within the second would not show
    // at the end.
    run_watching(1.0, [&] { punched = punched || param("attack_hand") || clip() == "Punching"; });
    EXPECT_FALSE(punched);
    EXPECT_EQ(clip(), "Idle"); // brought to idle
    EXPECT_TRUE(param("running_idle"));
    EXPECT_FALSE(toni->duo_animation);
    EXPECT_EQ(player->position(), stopped_at); // w is still held

    act([&] { toni->hand_attack(); }); // from the idle clip: this one plays
    step();
    EXPECT_EQ(clip(), "Punching");
    // The punch needs 1.6 s and a frame or two around it, so 1.7 s leaves a few frames in which
    // the held key walks the player on.
    run_seconds(1.7);
    EXPECT_TRUE(toni->duo_animation);
    EXPECT_GT(player->position().z, stopped_at.z); // walking again
}

TEST_F(SequencesTest, ASecondAttackDuringTheFirstEndsAfterItsOpening) {
    act([&] { toni->hand_attack(); });
    const double punched_at = world.time_seconds();
    run_seconds(0.5);
    ASSERT_EQ(clip(), "Punching");
    // The punching clip is showing, not idle, so this attack stops after its opening and never
    // sets its parameter. It must not give walking back early either: that stays with the punch.
    act([&] { toni->gun_attack(); });
    run_seconds(0.1);
    EXPECT_FALSE(param("attack_gun"));
    EXPECT_TRUE(param("attack_hand"));
    ASSERT_GT(seconds_until([&] { return toni->duo_animation; }), 0.0);
    // The punch's own end: its opening frame, its clip, its pulse back.
    EXPECT_NEAR(world.time_seconds() - punched_at, 1.6 + 2 * k_frame, k_frame);
    EXPECT_EQ(clip(), "Idle");
}

TEST_F(SequencesTest, TheHurtSequenceDiesWhenHealthIsUsedUp) {
    struct Row {
        float health;
        bool dies;
    };
    // Health of exactly 0 and health below it both lead to death; 50 leads back to idle.
    for (Row row : {Row{50, false}, Row{0, true}, Row{-0.2f, true}}) {
        log.clear();
        GameManager::Player_Health = row.health;
        act([&] { toni->hit(); });
        step();
        EXPECT_EQ(clip(), "Head Hit") << row.health;
        const double hurt = seconds_until([&] { return clip() != "Head Hit"; });
        EXPECT_NEAR(hurt, 1.43, 2 * k_frame) << row.health;
        EXPECT_FALSE(param("hurm")) << row.health;
        if (row.dies) {
            EXPECT_EQ(clip(), "Zombie Death") << row.health;
            EXPECT_FALSE(toni->duo_animation) << row.health;
            // Timed from the end of the hurt clip, so the 2.9 s cover the dying part alone and
            // walking returns only after it.
            const double dying = seconds_until([&] { return toni->duo_animation; });
            EXPECT_NEAR(dying, 2.9, 2 * k_frame) << row.health;
            EXPECT_TRUE(logged("TODO dead")) << row.health;
            EXPECT_FALSE(param("die")) << row.health;
            EXPECT_FALSE(param("hurm_idle")) << row.health;
            // The death clip holds: only a respawn leaves it.
            anim().force_state("Idle");
        } else {
            EXPECT_EQ(clip(), "Idle") << row.health; // by the "hurm_idle" pulse
            EXPECT_TRUE(param("hurm_idle")) << row.health;
            step();
            EXPECT_FALSE(param("hurm_idle")) << row.health;
            EXPECT_TRUE(toni->duo_animation) << row.health;
            EXPECT_FALSE(logged("TODO dead")) << row.health;
        }
        step();
    }
}

TEST_F(SequencesTest, HitByCarUsesUpHealthAndEndsInItsDeadBranch) {
    act([&] { toni->hit_by_car(); });
    EXPECT_EQ(GameManager::Player_Health, 0.0f);
    step();
    EXPECT_EQ(clip(), "Hit By Car");
    bool recovered = false;
    const double hit = seconds_until([&] {
        // Collected over the whole wait, because a one-frame recovery pulse would be gone by the
        // time walking is back.
        recovered = recovered || param("hurm_idle");
        return toni->duo_animation;
    });
    EXPECT_NEAR(hit, 4.83, 2 * k_frame);
    EXPECT_TRUE(logged("TODO dead"));
    EXPECT_FALSE(recovered);
    EXPECT_FALSE(param("hurm_by_car"));
    EXPECT_EQ(clip(), "Hit By Car"); // nothing sends it back to idle
}

TEST_F(SequencesTest, HitByCarWhileRunningUsesUpHealthButPlaysNothing) {
    hold(Key::w);
    run_seconds(0.3);
    act([&] { toni->hit_by_car(); });
    // The health is used up in the call's own frame, before the clip is looked at, so it is lost
    // even when the sequence then plays nothing and leaves walking off.
    EXPECT_EQ(GameManager::Player_Health, 0.0f);
    run_seconds(1.0);
    EXPECT_EQ(clip(), "Idle");
    EXPECT_FALSE(param("hurm_by_car"));
    EXPECT_FALSE(toni->duo_animation);
}

// ---- respawns

TEST_F(SequencesTest, RespawnActsOnlyFromTheDeathClipAndLeavesWalkingOffEitherWay) {
    struct Row {
        const char* state;
        bool gets_up;
    };
    for (Row row : {Row{"Idle", false}, Row{"Running", false}, Row{"Death", true}}) {
        // The previous row leaves this false, so it is raised again to show that this respawn
        // lowers it, whether or not the player gets up.
        toni->duo_animation = true;
        ASSERT_TRUE(anim().force_state(row.state));
        int pulses = 0;
        act([&] { toni->respawn(); });
        // The frame run by act is not among those frames_reading counts, so a pulse raised in it
        // is added here.
        pulses += param("respawn") ? 1 : 0;
        EXPECT_FALSE(toni->duo_animation) << row.state;
        pulses += frames_reading("respawn", 1.2);
        EXPECT_EQ(pulses, row.gets_up ? 1 : 0) << row.state;
        if (row.gets_up) {
            EXPECT_EQ(clip(), "Idle") << "up after the getting-up clip";
        }
        EXPECT_FALSE(toni->duo_animation) << row.state;
        anim().force_state("Idle");
        step();
    }
}

TEST_F(SequencesTest, RespawnAfterACarHitPulsesDieThenRespawnWithoutTouchingWalking) {
    act([&] { toni->respawn_from_carhit(); });
    EXPECT_TRUE(param("die"));
    EXPECT_EQ(clip(), "Zombie Death");
    // The checks fall about 0.05, 0.15 and 0.35 s after the call: "die" drops between the first
    // two, and "respawn" takes over and drops before the third.
    run_seconds(0.05);
    EXPECT_TRUE(param("die"));
    run_seconds(0.1);
    EXPECT_FALSE(param("die"));
    EXPECT_TRUE(param("respawn"));
    EXPECT_EQ(clip(), "Getting Up");
    run_seconds(0.2);
    EXPECT_FALSE(param("respawn"));
    EXPECT_TRUE(toni->duo_animation);
}

// ---- cars

TEST_F(SequencesTest, DriveEntersTheCarAndExitDriveGetsOut) {
    act([&] { toni->drive(); });
    EXPECT_FALSE(toni->duo_animation);
    EXPECT_TRUE(param("idle_running"));
    EXPECT_FALSE(param("running_idle"));
    // The entering clip starts after a short delay, so the parameter is checked at 0.15 s and
    // again 5.4 s later, when it must have been lowered.
    run_seconds(0.15);
    EXPECT_TRUE(param("enter_car"));
    EXPECT_TRUE(toni->vechiles_animation);
    EXPECT_EQ(clip(), "Entering Car");
    run_seconds(5.4);
    EXPECT_FALSE(param("enter_car"));
    // Walking stays off after the entering sequence is over; exit_drive below gives it back and
    // swaps the two movement parameters.
    EXPECT_FALSE(toni->duo_animation); // in the car
    EXPECT_EQ(clip(), "Entering Car");

    act([&] { toni->exit_drive(); });
    EXPECT_TRUE(param("exit_car"));
    EXPECT_EQ(clip(), "Getting Out Of Car");
    step();
    EXPECT_FALSE(param("exit_car"));
    EXPECT_TRUE(toni->duo_animation);
    EXPECT_FALSE(toni->vechiles_animation);
    EXPECT_TRUE(param("running_idle"));
    EXPECT_FALSE(param("idle_running"));
}

TEST_F(SequencesTest, ExitDriveOutsideACarDoesNothing) {
    act([&] { toni->exit_drive(); });
    // Nothing is raised in the frame of the call, and the 0.1 s that follow show that no delayed
    // step changes the flags either.
    EXPECT_FALSE(param("exit_car"));
    run_seconds(0.1);
    EXPECT_TRUE(toni->duo_animation);
    EXPECT_FALSE(toni->vechiles_animation);
}

// ---- jumps

TEST_F(SequencesTest, JumpsPlayFromAnyClipAndAlwaysGiveWalkingBack) {
    struct Jump {
        void (toni_animation::*operation)();
        const char* parameter;
    };
    for (Jump jump : {Jump{&toni_animation::jump_from_idle, "idle_jump"},
                      Jump{&toni_animation::jump_from_running, "running_jump"}}) {
        // Attack and hurt clips are included because jumps, unlike attacks, do not depend on the
        // clip they start from.
        for (const char* state : {"Idle", "Running", "Punching", "Hurt"}) {
            const std::string what = std::string(jump.parameter) + " from " + state;
            ASSERT_TRUE(anim().force_state(state));
            act([t = toni, op = jump.operation] { (t->*op)(); });
            EXPECT_FALSE(toni->duo_animation) << what;
            EXPECT_TRUE(param(jump.parameter)) << what;
            const double jumped = seconds_until([&] { return toni->duo_animation; });
            // A 0.01 s opening and 1 s of jump make 1.01 s, with two frames of tolerance for
            // rounding up to whole frames.
            EXPECT_NEAR(jumped, 1.0 + 0.01, 2 * k_frame) << what;
            EXPECT_FALSE(param(jump.parameter)) << what;
            EXPECT_FALSE(param("jump_running")) << what;
            // The jump leaves the animator in another state, so it is put back before the next
            // start state is forced.
            anim().force_state("Idle");
            step();
        }
    }
}

TEST_F(SequencesTest, AJumpFromIdleShowsTheJumpClipAndLandsRunning) {
    act([&] { toni->jump_from_idle(); });
    EXPECT_EQ(clip(), "Jump");
    run_seconds(1.0);
    EXPECT_EQ(clip(), "Running");
    step();
    EXPECT_EQ(clip(), "Idle"); // standing: the tick has "running_idle" set
}

// ---- an animator that reports no clip

TEST_F(SequencesTest, WithNoClipTheClipReadingSequencesEndAtOnceWithoutEffect) {
    SceneObject& other = world.create_detached("Toni without clips", nullptr);
    other.add_component<Animator>(); // no controller: no clip
    auto& seq = other.add_component<toni_animation>();
    world.adopt(other);
    step();
    // Raised by hand so that exit_drive has an in-car flag it could clear; the flag staying true
    // shows that the sequence stopped before doing so.
    seq.vechiles_animation = true;
    for (void (toni_animation::*op)() :
         {&toni_animation::hand_attack, &toni_animation::gun_attack, &toni_animation::hit,
          &toni_animation::hit_by_car, &toni_animation::respawn, &toni_animation::exit_drive}) {
        act([&] { (seq.*op)(); });
        run_seconds(0.1);
        EXPECT_TRUE(seq.duo_animation);
        EXPECT_TRUE(seq.vechiles_animation);
    }
    // A sequence still waiting would be counted here, so zero shows that the six calls ended
    // instead of hanging on a clip that never comes.
    EXPECT_EQ(world.live_sequence_count(), 0u);
}

} // namespace
} // namespace toni
