/*
 * Holds the shipped controller files to the names, priorities and clip lengths that the game
 * counts on. No world is involved: a test takes a controller from the library, wraps it in an
 * AnimatorState, sets parameters and calls update() with fixed frames of 1/60 s. Single
 * transitions are checked by tables in which each row runs as its own test, longer exchanges by
 * the PlayerSequences fixture. States and clips have separate names; tests enter a state by its
 * state name and check the result by its clip name, so a change to either in the files can break a
 * row.
 */
#include "platform/animation/animator_state.h"
#include "platform/animation/controller_library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace toni {
namespace {

constexpr double k_frame = 1.0 / 60.0; // seconds

// Takes the bare controller name, without folder or extension. The controller is const and may be
// shared, so a test changes only its own AnimatorState.
std::shared_ptr<const AnimatorController> shipped(const std::string& name) {
    return ControllerLibrary::shared().get(name);
}

void run(AnimatorState& s, double seconds) {
    // Rounds to whole frames, because a quotient such as 1.6 s / (1/60 s) may land just below 96
    // and truncation would then lose a frame. A length between frames goes to the nearest: 2.96 s
    // is 177.6 frames and runs 178.
    for (long i = std::lround(seconds / k_frame); i > 0; --i) s.update(k_frame);
}

TEST(ShippedControllers, EveryFileLoads) {
    int count = 0;
    // Walks the folder, so a new file is covered without being listed here. It loads by path and
    // not through the library.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(TONI_ASSETS_DIR) + "/animators")) {
        if (entry.path().extension() != ".json") continue;
        EXPECT_NO_THROW(load_animator_controller(entry.path().string())) << entry.path();
        ++count;
    }
    // An empty folder would pass the loop without a single check. Ten is the number of controllers
    // that UpdateModes below names.
    EXPECT_GE(count, 10);
}

TEST(ShippedControllers, UpdateModes) {
    using Mode = AnimatorController::UpdateMode;
    // The panels have to play while the game's time scale is 0, so they run on unscaled time; the
    // characters stop with the game.
    for (const char* name : {"pause_panel", "option_panel"})
        EXPECT_EQ(shipped(name)->update_mode(), Mode::unscaled) << name;
    for (const char* name : {"player", "soldier", "guard", "simple_player", "civilian", "driver",
                             "policeman", "dancer"})
        EXPECT_EQ(shipped(name)->update_mode(), Mode::scaled) << name;
}

TEST(ShippedControllers, MotorCharactersStandInGrounded) {
    // state_index() gives a negative number for a name the controller lacks, so this asks that a
    // state called exactly "Grounded" exists.
    for (const char* name : {"soldier", "guard", "simple_player", "civilian", "driver"})
        EXPECT_GE(shipped(name)->state_index("Grounded"), 0) << name;
}

// ---- the player: each parameter of the sequencer drives its clip ----

struct PlayerRow {
    // The one bool that the test sets, to true, before a single update.
    const char* parameter;
    const char* from; // state
    const char* clip;
    float length; // seconds, as the sequencer waits for it; 0 for a looping clip
};

// GoogleTest finds this through the namespace of its argument, so it has to stay beside PlayerRow.
// Without it, a failing row would be printed as raw bytes.
void PrintTo(const PlayerRow& r, std::ostream* out) {
    *out << r.parameter << " from " << r.from;
}

class PlayerParameters : public testing::TestWithParam<PlayerRow> {};

TEST_P(PlayerParameters, DriveTheClipInTheNextUpdate) {
    const PlayerRow& row = GetParam();
    AnimatorState s(shipped("player"));
    // Enters the state directly, without playing the way there. The assertion stops the row if the
    // jump fails, as the checks below would otherwise speak about another state.
    ASSERT_TRUE(s.force_state(row.from));
    s.set_bool(row.parameter, true);
    s.update(k_frame);
    ASSERT_EQ(s.current_clip_name(), row.clip);
    // The clip name alone would not show length or looping, so the clip is looked up through the
    // index of the current state.
    const AnimatorController::Clip& clip = *s.controller().states()[s.current_state()].clip;
    if (row.length > 0.0f) {
        EXPECT_FALSE(clip.loop);
        EXPECT_FLOAT_EQ(clip.length, row.length);
    } else {
        EXPECT_TRUE(clip.loop);
    }
    // Player clips carry no root motion, so they do not move the character by themselves.
    EXPECT_EQ(clip.root_velocity, glm::vec3(0.0f));
}

// The second column holds state names and the third clip names, which often differ: the state "Gun
// attack" plays "Shooting", and "Hurt" plays "Head Hit". A parameter listed from several states
// needs a transition that works from each of them.
INSTANTIATE_TEST_SUITE_P(Animator, PlayerParameters,
                         testing::Values(PlayerRow{"idle_running", "Idle", "Running", 0},
                                         PlayerRow{"running_idle", "Running", "Idle", 0},
                                         PlayerRow{"idle_jump", "Idle", "Jump", 1.0f},
                                         PlayerRow{"idle_jump", "Running", "Jump", 1.0f},
                                         PlayerRow{"running_jump", "Running", "Jump", 1.0f},
                                         PlayerRow{"running_jump", "Idle", "Jump", 1.0f},
                                         PlayerRow{"jump_running", "Jump", "Running", 0},
                                         PlayerRow{"attack_hand", "Idle", "Punching", 1.6f},
                                         PlayerRow{"attack_gun", "Idle", "Shooting", 0.56f},
                                         PlayerRow{"attack_idle", "Punching", "Idle", 0},
                                         PlayerRow{"attack_idle", "Gun attack", "Idle", 0},
                                         PlayerRow{"hurm", "Idle", "Head Hit", 1.43f},
                                         PlayerRow{"hurm", "Running", "Head Hit", 1.43f},
                                         PlayerRow{"hurm", "Jump", "Head Hit", 1.43f},
                                         PlayerRow{"hurm", "Punching", "Head Hit", 1.43f},
                                         PlayerRow{"hurm", "Gun attack", "Head Hit", 1.43f},
                                         PlayerRow{"hurm_idle", "Hurt", "Idle", 0},
                                         PlayerRow{"hurm_idle", "Hit by car", "Idle", 0},
                                         PlayerRow{"hurm_by_car", "Idle", "Hit By Car", 4.83f},
                                         PlayerRow{"die", "Idle", "Zombie Death", 2.9f},
                                         PlayerRow{"die", "Running", "Zombie Death", 2.9f},
                                         PlayerRow{"die", "Hurt", "Zombie Death", 2.9f},
                                         PlayerRow{"die", "Hit by car", "Zombie Death", 2.9f},
                                         PlayerRow{"die", "Entering car", "Zombie Death", 2.9f},
                                         PlayerRow{"respawn", "Death", "Getting Up", 1.0f},
                                         PlayerRow{"enter_car", "Idle", "Entering Car", 5.4f},
                                         PlayerRow{"enter_car", "Running", "Entering Car", 5.4f},
                                         PlayerRow{"exit_car", "Entering car", "Getting Out Of Car",
                                                   1.0f}),
                         [](const testing::TestParamInfo<PlayerRow>& info) {
                             // Test names may not contain spaces, so "attack_idle" from "Gun
                             // attack" becomes attack_idle_from_Gun_attack. Names must also be
                             // unique, so a parameter and state pair can appear in one row only.
                             std::string name =
                                 std::string(info.param.parameter) + "_from_" + info.param.from;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

// ---- the player's sequences as the game plays them, one 60 fps frame a step ----

class PlayerSequences : public testing::Test {
protected:
    // New for each test and in the default state. The bools hold their value until written again,
    // so a sequence has to lower by hand what it raised.
    AnimatorState s{shipped("player")};
    void set(const char* name, bool value) { s.set_bool(name, value); }
    const std::string& clip() const { return s.current_clip_name(); }
};

TEST_F(PlayerSequences, PunchPlaysItsLengthAndThePulseBackDoesNotBounce) {
    set("running_idle", true); // standing
    s.update(k_frame);
    set("attack_hand", true);
    // 96 updates, the first of which enters the punch. The clip is still shown at the end of its
    // length; the way out is attack_idle.
    run(s, 1.6);
    EXPECT_EQ(clip(), "Punching");
    set("attack_idle", true);
    // attack_hand is still true here, so for this update both parameters are up and the way back
    // to Idle has to be taken.
    s.update(k_frame);
    EXPECT_EQ(clip(), "Idle");
    set("attack_hand", false);
    set("attack_idle", false);
    // With the pulses lowered, 30 more updates must leave Idle alone, although running_idle is
    // still set.
    run(s, 0.5);
    EXPECT_EQ(clip(), "Idle");
}

TEST_F(PlayerSequences, DeathAndResetShowsHurtForOneUpdateThenDiesAndGetsUp) {
    set("hurm", true);
    s.update(k_frame);
    EXPECT_EQ(clip(), "Head Hit");
    set("die", true);
    set("hurm", false);
    // die is raised and hurm lowered before the same update, so Hurt was shown for exactly one
    // update and gives way to Death at once.
    s.update(k_frame);
    EXPECT_EQ(clip(), "Zombie Death");
    // 178 updates, past the 2.9 s of the death clip: the state does not leave by itself when its
    // clip ends.
    run(s, 2.96);
    EXPECT_EQ(clip(), "Zombie Death");
    set("respawn", true);
    // die is still true, so respawn must lead out of Death even then.
    s.update(k_frame);
    EXPECT_EQ(clip(), "Getting Up");
    set("die", false);
    set("respawn", false);
    // 57 updates after the one that entered the clip, which is short of its 1.0 s. The 6 updates
    // that follow carry it past the end, and the state goes to Idle without any parameter.
    run(s, 0.95);
    EXPECT_EQ(clip(), "Getting Up");
    run(s, 0.1);
    EXPECT_EQ(clip(), "Idle");
}

TEST_F(PlayerSequences, CarEntryHoldsTheEntryClipUntilTheExit) {
    set("idle_running", true);
    s.update(k_frame);
    EXPECT_EQ(clip(), "Running");
    run(s, 0.1);
    set("enter_car", true);
    s.update(k_frame);
    EXPECT_EQ(clip(), "Entering Car");
    run(s, 5.4);
    set("enter_car", false);
    // 1200 updates with enter_car lowered. The entry clip is 5.4 s long and does not loop, yet its
    // state must hold for the whole ride.
    run(s, 20.0); // the ride
    EXPECT_EQ(clip(), "Entering Car");
    set("exit_car", true);
    s.update(k_frame);
    EXPECT_EQ(clip(), "Getting Out Of Car");
    set("exit_car", false);
    set("running_idle", true);
    set("idle_running", false);
    // 63 updates, just past the 1.0 s of the exit clip, which then ends in Idle by itself. The
    // running bools were swapped before it so that Idle is also where the player stays.
    run(s, 1.05);
    EXPECT_EQ(clip(), "Idle");
}

TEST_F(PlayerSequences, JumpFromStandingLandsRunningThenStands) {
    set("running_idle", true);
    s.update(k_frame);
    set("idle_jump", true);
    // 60 updates, the length of the jump, with running_idle still set: landing waits for
    // jump_running.
    run(s, 1.0);
    EXPECT_EQ(clip(), "Jump");
    set("jump_running", true);
    s.update(k_frame);
    EXPECT_EQ(clip(), "Running");
    set("jump_running", false);
    set("idle_jump", false);
    // running_idle has been true since the start, so it now takes Running to Idle. idle_jump had
    // to be lowered first, since it leads from Running into another jump.
    s.update(k_frame);
    EXPECT_EQ(clip(), "Idle");
}

TEST_F(PlayerSequences, DeathOutranksEveryOtherParameter) {
    set("hurm", true);
    set("attack_hand", true);
    set("idle_running", true);
    set("die", true);
    // All four bools are up in the same update and each has a transition out of Idle, so the
    // result shows which one ranks first.
    s.update(k_frame);
    EXPECT_EQ(clip(), "Zombie Death");
}

// ---- the other characters and panels ----

using Act = std::function<void(AnimatorState&)>;

// One case for any of the other controllers. The act sets the parameters after the starting state
// is entered and before the first update.
struct Row {
    const char* controller;
    const char* from; // state; nullptr for the default state
    Act act;
    const char* clip;
};

Act bools(std::vector<const char*> names) {
    // The names are captured by value: the act runs long after the vector built for the table row
    // is gone. The pointers in it stay good because they point at string literals.
    return [names](AnimatorState& s) {
        for (const char* n : names) s.set_bool(n, true);
    };
}
// The dancer is driven by an integer, not by bools, so it needs an act of its own.
Act dance(int n) {
    return [n](AnimatorState& s) { s.set_int("dance", n); };
}

// The null that marks the default state is replaced by a word, since a null character pointer must
// not be streamed.
void PrintTo(const Row& r, std::ostream* out) {
    *out << r.controller << " from " << (r.from ? r.from : "default") << " to " << r.clip;
}

class OtherControllers : public testing::TestWithParam<Row> {};

TEST_P(OtherControllers, ParametersDriveTheClip) {
    const Row& row = GetParam();
    AnimatorState s(shipped(row.controller));
    // Without a state name the new AnimatorState is left in its default state.
    if (row.from) {
        ASSERT_TRUE(s.force_state(row.from));
    }
    row.act(s);
    s.update(k_frame);
    s.update(k_frame); // a second look: no bounce back
    EXPECT_EQ(s.current_clip_name(), row.clip);
}

// Rows with several parameters fix which one wins: a guard told to walk and attack attacks. Empty
// lists test exits driven by a bool being false, as when a shown panel hides. Some rows expect no
// change: a dead guard ignores idle, while a dead simple_player gets up on it, and a seated driver
// ignores run_now until climbing out. No name generator is given, so rows are numbered in test
// names and the printer above tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Animator, OtherControllers,
    testing::Values(Row{"soldier", nullptr, bools({}), "Idle"},
                    Row{"soldier", nullptr, bools({"idle_run"}), "Running"},
                    Row{"soldier", "Running", bools({"run_idle"}), "Idle"},
                    Row{"soldier", "Running", bools({"run_idle", "idle_run"}), "Running"},
                    Row{"soldier", "Running", bools({"idle_punch", "idle_run"}), "Punching"},
                    Row{"soldier", nullptr, bools({"idle_shoot"}), "Shooting"},
                    Row{"soldier", "Running", bools({"hurm"}), "Hurt"},
                    Row{"soldier", "Punching", bools({"back_to_idle"}), "Idle"},
                    Row{"soldier", "Punching", bools({"back_to_idle", "idle_punch"}), "Punching"},
                    Row{"soldier", "Hurt", bools({"back_to_idle", "hurm"}), "Hurt"},
                    Row{"soldier", "Running", bools({"die", "idle_punch"}), "Zombie Death"},
                    Row{"soldier", "Death", bools({"die", "life"}), "Idle"},
                    Row{"guard", nullptr, bools({"walk"}), "twoheaded walking"},
                    Row{"guard", nullptr, bools({"walk", "attack"}), "Guard Attack"},
                    Row{"guard", "Attack", bools({"walk"}), "twoheaded walking"},
                    Row{"guard", "Walk", bools({"idle"}), "Guard Idle"},
                    Row{"guard", "Walk", bools({"die", "walk"}), "Guard Death"},
                    Row{"guard", "Death", bools({"idle"}), "Guard Death"},
                    Row{"simple_player", nullptr, bools({"idle"}), "idle correct"},
                    Row{"simple_player", nullptr, bools({"idle", "run"}), "walking"},
                    Row{"simple_player", nullptr, bools({"run", "Attack"}), "attack 3 big"},
                    Row{"simple_player", "Attack", bools({"injury", "run"}), "hit"},
                    Row{"simple_player", nullptr, bools({"injury", "die"}), "death"},
                    Row{"simple_player", "Death", bools({"idle"}), "idle correct"},
                    Row{"civilian", nullptr, bools({}), "Walking"},
                    Row{"driver", nullptr, bools({"run_now"}), "Sitting"},
                    Row{"driver", nullptr, bools({"exit_now"}), "Climbing Out"},
                    Row{"driver", "Climb out", bools({"run_now"}), "Running"},
                    Row{"policeman", nullptr, bools({"talk"}), "Talking"},
                    Row{"policeman", "Talk", bools({"talk", "idle"}), "Talking"},
                    Row{"policeman", "Talk", bools({"idle"}), "Idle"},
                    Row{"pause_panel", nullptr, bools({"is_pause"}), "Panel Show"},
                    Row{"pause_panel", "Shown", bools({}), "Panel Hide"},
                    Row{"option_panel", nullptr, bools({"is_option_panel"}), "Panel Show"},
                    Row{"option_panel", "Shown", bools({}), "Panel Hide"},
                    Row{"dancer", nullptr, bools({}), "Hip Hop"},
                    Row{"dancer", nullptr, dance(3), "Salsa"},
                    Row{"dancer", "Salsa", dance(6), "Ymca"},
                    Row{"dancer", "Ymca", dance(0), "Hip Hop"},
                    Row{"dancer", "Floor", dance(7), "Floor"}));

TEST(ShippedControllers, LengthsTheCodeWaitsFor) {
    // Keyed by controller and state name, not by clip. The same event may differ between
    // characters: the soldier's death lasts 2.96 s, the player's 2.9 s.
    const std::vector<std::pair<std::pair<const char*, const char*>, float>> lengths = {
        {{"soldier", "Punching"}, 1.6f},     {{"soldier", "Shooting"}, 0.56f},
        {{"soldier", "Hurt"}, 1.43f},        {{"soldier", "Death"}, 2.96f},
        {{"simple_player", "Injury"}, 1.8f}, {{"driver", "Climb out"}, 4.18f},
    };
    for (const auto& [where, length] : lengths) {
        const auto c = shipped(where.first);
        const int state = c->state_index(where.second);
        // Has to stop the test, because a negative index would read outside the list of states
        // below.
        ASSERT_GE(state, 0) << where.first << " " << where.second;
        EXPECT_FLOAT_EQ(c->states()[state].clip->length, length) << where.first;
    }
}

TEST(ShippedControllers, DancersOpenOnTheFirstDanceAndKeepEachDanceLooping) {
    const auto c = shipped("dancer");
    // Fixed by name because a dancer whose "dance" was not set shows the default state; the table
    // above also expects dance 0 to lead back to it.
    EXPECT_EQ(c->states()[c->default_state()].name, "Hip Hop");
    ASSERT_EQ(c->states().size(), 7u);
    // A looping clip lets a dance go on for as long as the parameter stays the same.
    for (const auto& state : c->states()) EXPECT_TRUE(state.clip->loop) << state.name;
}

} // namespace
} // namespace toni
