/*
 * Runs animator states over a small fixed controller and checks which clip plays, what the
 * read-outs say and how far the root moves. Each test splices its own transitions into the rig's
 * JSON, has it parsed, and gives the shared, constant controller to a fresh state. Parameters are
 * then set, and they take effect on transitions at the next update, so the tests set first, update
 * next and read last. A table covers the transition rules in steps of 0.1 s; the tests after it
 * cover the parameter store, read-outs, root motion and reset.
 */
#include "platform/animation/animator_state.h"

#include "platform/core/log.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace toni {
namespace {

// States of the test rig: A loops (1 s, the default), B holds (1 s), C loops (0.5 s), E has no
// clip, R moves forward at 2 units/s. Each case brings its own transitions.
std::shared_ptr<const AnimatorController> rig(const std::string& transitions) {
    // The defaults keep the rig at rest: x starts at 0.5, which lies between the thresholds 0.25
    // and 0.75 that the float cases use, so neither comparison holds before a case writes x.
    const std::string text = R"({
      "parameters": [
        {"name": "b", "type": "bool"}, {"name": "p", "type": "bool"},
        {"name": "n", "type": "int", "default": 0}, {"name": "x", "type": "float", "default": 0.5},
        {"name": "go", "type": "trigger"}
      ],
      "default_state": "A",
      "states": [
        {"name": "A", "clip": {"name": "a", "length": 1.0, "loop": true}},
        {"name": "B", "clip": {"name": "b", "length": 1.0}},
        {"name": "C", "clip": {"name": "c", "length": 0.5, "loop": true}},
        {"name": "E"},
        {"name": "R", "clip": {"name": "r", "length": 1.0, "loop": true, "root_motion": [0, 0, 2]}}
      ],
      "transitions": [)" + transitions +
                             "]}";
    // The text goes through the real parser, so a mistake in a case's transitions throws here
    // instead of giving a rig without them.
    return std::make_shared<const AnimatorController>(
        parse_animator_controller(text, "rig", "rig"));
}

using Act = std::function<void(AnimatorState&)>;

// One step of a case: act on the store, run `updates` updates of 0.1 s, then expect the clip.
struct Step {
    Act act;
    // May be 0, which checks the clip right after the action, before time has moved.
    int updates;
    // Empty for a state that has no clip.
    std::string clip;
};

// The steps run in order on one animator state, so parameters and elapsed time carry over from
// each step to the next.
struct Case {
    const char* name;
    std::string transitions;
    std::vector<Step> steps;
};

// For steps that just let time pass.
const Act nothing = [](AnimatorState&) {};
// The value is captured by copy, because the action runs long after this function has returned.
// The setters below work alike.
Act set_b(bool v) {
    return [v](AnimatorState& s) { s.set_bool("b", v); };
}
Act set_p(bool v) {
    return [v](AnimatorState& s) { s.set_bool("p", v); };
}
Act set_n(int v) {
    return [v](AnimatorState& s) { s.set_int("n", v); };
}
Act set_x(float v) {
    return [v](AnimatorState& s) { s.set_float("x", v); };
}
// ASSERT_TRUE returns from the enclosing function and so needs one returning void, as this lambda
// does. It leaves the lambda, not the test, so the steps after it still run. The pointer is kept
// as it is, so the name must outlive the case; string literals do.
Act force(const char* state) {
    return [state](AnimatorState& s) { ASSERT_TRUE(s.force_state(state)); };
}

// `condition` may hold several conditions separated by commas, all of which must be true. `extra`
// adds keys to the transition and starts with its own comma.
std::string to_b(const std::string& condition, const std::string& extra = "") {
    return R"({"from": "A", "to": "B", "conditions": [)" + condition + "]" + extra + "}";
}

// Lets GoogleTest print the case by name; it has to stay in the namespace of Case to be found.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class TransitionTable : public testing::TestWithParam<Case> {};

TEST_P(TransitionTable, ClipAfterEachStep) {
    const Case& c = GetParam();
    AnimatorState state(rig(c.transitions));
    // Counts updates over the whole case, so that a failure gives the moment in time and not just
    // the step.
    int done = 0;
    for (const Step& step : c.steps) {
        // The action comes before the updates, so a change made here can already be acted on in
        // the first of them.
        step.act(state);
        for (int i = 0; i < step.updates; ++i) state.update(0.1);
        done += step.updates;
        EXPECT_EQ(state.current_clip_name(), step.clip) << "after " << done << " updates";
    }
}

// A plain pointer: two of these, or one and a literal, cannot be joined with +, so the cases wrap
// it in std::string where no string stands to its left.
const char* k_b = R"({"parameter": "b", "mode": "true"})";

// An update picks its transition from the time reached so far and advances afterwards. B with exit
// time 0.5 therefore still plays after five updates, when it has just reached 0.5, and leaves in
// the sixth. A blend's first update already counts towards its duration: a fraction of 0.5 of the
// 1 s clip A is 0.5 s, so four updates report "a" and the fifth "b". In
// RunningTransitionIsNotInterrupted the 0.25 s blend ends in the third update, and the waiting
// any-state transition is taken in the fourth.
INSTANTIATE_TEST_SUITE_P(
    Animator, TransitionTable,
    testing::Values(
        Case{"BoolTrue", to_b(k_b), {{nothing, 2, "a"}, {set_b(true), 1, "b"}}},
        Case{"BoolFalse",
             to_b(R"({"parameter": "b", "mode": "false"})"),
             {{set_b(true), 2, "a"}, {set_b(false), 1, "b"}}},
        Case{"IntEquals",
             to_b(R"({"parameter": "n", "mode": "equals", "value": 3})"),
             {{set_n(2), 1, "a"}, {set_n(4), 1, "a"}, {set_n(3), 1, "b"}}},
        Case{"IntNotEqual",
             to_b(R"({"parameter": "n", "mode": "not_equal", "value": 0})"),
             {{nothing, 1, "a"}, {set_n(-1), 1, "b"}}},
        Case{"IntGreater",
             to_b(R"({"parameter": "n", "mode": "greater", "value": 3})"),
             {{set_n(3), 1, "a"}, {set_n(4), 1, "b"}}},
        Case{"IntLess",
             to_b(R"({"parameter": "n", "mode": "less", "value": 3})"),
             {{set_n(3), 1, "a"}, {set_n(2), 1, "b"}}},
        Case{"FloatEquals",
             to_b(R"({"parameter": "x", "mode": "equals", "value": 0.25})"),
             {{nothing, 1, "a"}, {set_x(0.25f), 1, "b"}}},
        Case{"FloatGreater",
             to_b(R"({"parameter": "x", "mode": "greater", "value": 0.75})"),
             {{set_x(0.75f), 1, "a"}, {set_x(0.76f), 1, "b"}}},
        Case{"FloatLess",
             to_b(R"({"parameter": "x", "mode": "less", "value": 0.25})"),
             {{set_x(0.25f), 1, "a"}, {set_x(0.2f), 1, "b"}}},
        Case{"Trigger",
             to_b(R"({"parameter": "go", "mode": "trigger"})"),
             {{nothing, 1, "a"}, {[](AnimatorState& s) { s.set_trigger("go"); }, 1, "b"}}},
        Case{"ResetTriggerIsNeverSeen",
             to_b(R"({"parameter": "go", "mode": "trigger"})"),
             {{[](AnimatorState& s) {
                   // Both calls come before the update, which looks at the trigger's present value
                   // and not at the fact that it was once set.
                   s.set_trigger("go");
                   s.reset_trigger("go");
               },
               1, "a"}}},
        Case{"EveryConditionMustHold",
             to_b(std::string(k_b) + R"(, {"parameter": "n", "mode": "equals", "value": 1})"),
             {{set_b(true), 1, "a"}, {set_n(1), 1, "b"}}},
        Case{"BoolSetAndClearedBeforeTheUpdateIsNeverSeen",
             to_b(k_b),
             {{[](AnimatorState& s) {
                   // A bool is read as a level, not as an event: a change undone before the next
                   // update leaves no trace, even over three updates.
                   s.set_bool("b", true);
                   s.set_bool("b", false);
               },
               3, "a"}}},
        Case{"AnyStateIsExaminedFirst",
             to_b(k_b) + R"(, {"from": "any", "to": "C", "conditions": [)" + k_b + "]}",
             {{set_b(true), 1, "c"}}},
        Case{"AnyStateIntoTheCurrentStateIsPassedOver",
             R"({"from": "any", "to": "A", "conditions": [)" + std::string(k_b) + "]}, " +
                 to_b(k_b),
             {{set_b(true), 1, "b"}}},
        Case{"FirstMatchInFileOrderWins",
             to_b(k_b) + R"(, {"from": "A", "to": "C", "conditions": [)" + k_b + "]}",
             {{set_b(true), 1, "b"}}},
        Case{"OneTransitionPerUpdate",
             to_b(k_b) + R"(, {"from": "B", "to": "C", "conditions": [)" + k_b + "]}",
             {{set_b(true), 1, "b"}, {nothing, 1, "c"}}},
        Case{
            "ExitTimeWithConditionWaitsForBoth",
            R"({"from": "B", "to": "C", "conditions": [{"parameter": "p", "mode": "true"}], "exit_time": 0.5})",
            {{force("B"), 0, "b"}, {set_p(true), 5, "b"}, {nothing, 1, "c"}}},
        Case{
            "ExitTimeStaysOpenOnAHoldingClip",
            R"({"from": "B", "to": "C", "conditions": [{"parameter": "p", "mode": "true"}], "exit_time": 0.5})",
            {{force("B"), 9, "b"}, {set_p(true), 1, "c"}}},
        Case{"ExitTimeWithoutConditionStartsAtTheExitTime",
             R"({"from": "B", "to": "C", "exit_time": 1.0})",
             {{force("B"), 10, "b"}, {nothing, 1, "c"}}},
        Case{"LoopingExitTimeWithoutConditionAtTheFirstLoop",
             R"({"from": "A", "to": "B", "exit_time": 0.5})",
             {{nothing, 5, "a"}, {nothing, 1, "b"}}},
        // Looping A offers 0.5 once per loop: p arriving at 0.8 waits for 1.5.
        Case{
            "LoopingExitTimeComesOncePerLoop",
            R"({"from": "A", "to": "B", "conditions": [{"parameter": "p", "mode": "true"}], "exit_time": 0.5})",
            {{nothing, 8, "a"}, {set_p(true), 7, "a"}, {nothing, 1, "b"}}},
        Case{"LoopingExitTimeZeroOffersTheEntry",
             R"({"from": "A", "to": "B", "exit_time": 0.0})",
             {{nothing, 1, "b"}}},
        // A looping state entered by a transition offers exit time 0 at its entry too.
        Case{"LoopingExitTimeZeroAfterEntryByTransition",
             R"({"from": "A", "to": "C", "conditions": [)" + std::string(k_b) +
                 R"(]}, {"from": "C", "to": "B", "exit_time": 0.0})",
             {{set_b(true), 1, "c"}, {nothing, 1, "b"}}},
        Case{
            "LoopingExitTimeAboveOneStaysOpen",
            R"({"from": "A", "to": "B", "conditions": [{"parameter": "p", "mode": "true"}], "exit_time": 1.5})",
            {{nothing, 25, "a"}, {set_p(true), 1, "b"}}},
        // 0.25 s at 0.1 s a step: the source clip for the two updates the blend is running.
        Case{"DurationKeepsTheSourceClipUntilDone",
             to_b(k_b, R"(, "duration": 0.25)"),
             {{set_b(true), 2, "a"}, {nothing, 1, "b"}}},
        Case{"DurationFractionOfTheSourceClip",
             to_b(k_b, R"(, "duration_fraction": 0.5)"),
             {{set_b(true), 4, "a"}, {nothing, 1, "b"}}},
        Case{
            "RunningTransitionIsNotInterrupted",
            to_b(k_b, R"(, "duration": 0.25)") +
                R"(, {"from": "any", "to": "C", "conditions": [{"parameter": "p", "mode": "true"}]})",
            {{set_b(true), 1, "a"}, {set_p(true), 2, "b"}, {nothing, 1, "c"}}},
        Case{"StateWithoutClipReportsNone",
             R"({"from": "A", "to": "E", "conditions": [)" + std::string(k_b) + "]}",
             {{set_b(true), 1, ""}}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// ---- store, read-outs and hooks ----

class LogCapture {
public:
    // The sink holds a pointer to this object, so the object must stay where it was built.
    // Existing sinks are cleared first, which leaves the captured lines as the only destination.
    LogCapture() {
        clear_log_sinks();
        add_log_sink([this](const LogLine& line) { lines.push_back(line.text); });
    }
    // Runs before `lines` is destroyed, so no sink is left pointing at a dead vector.
    ~LogCapture() { clear_log_sinks(); }
    std::vector<std::string> lines;
};

// A wrong name or type must not stop the program: writes are dropped, reads give false or 0, and
// each such call logs one line.
TEST(AnimatorStore, AbsentOrMismatchedParameterIsIgnoredWithAWarning) {
    AnimatorState state(rig(to_b(k_b)));
    // Values that differ from false and 0 are needed here: with b true, a read of b as an int that
    // converted it would give 1, and a write of false into n would replace the 5.
    state.set_bool("b", true);
    state.set_int("n", 5);
    state.set_float("x", 2.0f);
    // Capturing starts after the valid writes, so the count below covers the calls from here on.
    LogCapture log;
    state.set_bool("missing", false);
    EXPECT_FALSE(state.get_bool("missing"));
    EXPECT_EQ(state.get_int("missing"), 0);
    EXPECT_EQ(state.get_float("missing"), 0.0f);
    state.set_bool("n", false); // n is an int: nothing is written
    EXPECT_EQ(state.get_int("n"), 5);
    EXPECT_EQ(state.get_int("b"), 0); // b is a bool: reads as 0
    EXPECT_TRUE(state.get_bool("b"));
    // Four calls on "missing", one write to n as a bool and one read of b as an int make six; the
    // reads of the right type add none. The lines below index up to 5, hence the ASSERT.
    ASSERT_EQ(log.lines.size(), 6u);
    EXPECT_NE(log.lines[0].find("\"missing\""), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find("no such parameter"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[4].find("is an int"), std::string::npos) << log.lines[4];
    EXPECT_NE(log.lines[5].find("is a bool"), std::string::npos) << log.lines[5];
}

TEST(AnimatorStore, ByIndexReadsAndWritesTheSameValues) {
    AnimatorState state(rig(to_b(k_b)));
    const AnimatorController& c = state.controller();
    // Writes go in by index and are read back by name, and the other way round for x below, so
    // both ways must reach the same values.
    state.set_bool_at(c.parameter_index("b"), true);
    state.set_int_at(c.parameter_index("n"), 7);
    state.set_float_at(c.parameter_index("x"), 2.5f);
    EXPECT_TRUE(state.get_bool("b"));
    EXPECT_EQ(state.get_int("n"), 7);
    EXPECT_EQ(state.get_float_at(c.parameter_index("x")), 2.5f);
    // Conditions see a write made by index as well.
    state.update(0.1);
    EXPECT_EQ(state.current_clip_name(), "b");
}

// A trigger is cleared by the transition that uses it and not by the passing of an update, so it
// can wait for a state that has a use for it.
TEST(AnimatorStore, TriggerStaysSetUntilATransitionConsumesIt) {
    AnimatorState state(
        rig(R"({"from": "B", "to": "C", "conditions": [{"parameter": "go", "mode": "trigger"}]})"));
    state.set_trigger("go");
    state.update(0.1); // A has no use for it
    EXPECT_TRUE(state.get_bool("go"));
    // Forcing a state leaves the trigger set; otherwise the next update would not move on to C.
    state.force_state("B");
    state.update(0.1);
    EXPECT_EQ(state.current_clip_name(), "c");
    // get_bool reads a trigger as well, and false shows that the transition has used it up.
    EXPECT_FALSE(state.get_bool("go"));
}

TEST(AnimatorReadOuts, StateNameTestTakesShortNameOrFullPath) {
    AnimatorState state(rig(to_b(k_b)));
    state.force_state("B");
    EXPECT_TRUE(state.is_state("B"));
    EXPECT_TRUE(state.is_state("Base Layer.B"));
    EXPECT_FALSE(state.is_state("A"));
    EXPECT_FALSE(state.is_state("Base Layer.A"));
    // The prefix has to match in full; a part of it in front of the right state name is not
    // enough.
    EXPECT_FALSE(state.is_state("Layer.B"));
    // An unknown name is refused and the current state stays, as the next line confirms.
    EXPECT_FALSE(state.force_state("Nowhere"));
    EXPECT_TRUE(state.is_state("B"));
}

TEST(AnimatorReadOuts, NormalisedTimeCountsLoopsAndRestartsOnEntry) {
    AnimatorState state(rig(to_b(k_b)));
    for (int i = 0; i < 25; ++i) state.update(0.1);
    // 25 updates of 0.1 s over a 1 s clip give 2.5: the whole loops are kept in the number, not
    // wrapped to 0.5. The tolerance takes up the rounding of repeated additions of 0.1.
    EXPECT_NEAR(state.normalized_time(), 2.5, 1e-9);
    state.set_bool("b", true);
    state.update(0.1); // a 0 s transition: B is entered and then advanced in the same update
    EXPECT_TRUE(state.is_state("B"));
    // Counted from the entry into B; carried over from A it would be 2.6.
    EXPECT_NEAR(state.normalized_time(), 0.1, 1e-9);
}

// With 0.3 s, the updates bring the blend to 0.1, 0.2 and 0.3, so the third one ends it.
TEST(AnimatorReadOuts, TransitionDurationIsTheSourceStateUntilItEnds) {
    AnimatorState state(rig(to_b(k_b, R"(, "duration": 0.3)")));
    state.set_bool("b", true);
    state.update(0.1);
    EXPECT_TRUE(state.in_transition());
    EXPECT_TRUE(state.is_state("A"));
    state.update(0.1);
    state.update(0.1);
    EXPECT_FALSE(state.in_transition());
    EXPECT_TRUE(state.is_state("B"));
    // The destination played during the blend.
    EXPECT_NEAR(state.normalized_time(), 0.3, 1e-9);
}

TEST(AnimatorRootMotion, DisplacementIsTurnedIntoWorldSpace) {
    AnimatorState state(rig(
        R"({"from": "R", "to": "A", "conditions": [{"parameter": "b", "mode": "true"}], "duration": 0.2})"));
    // A, the default state, has no root motion, so the rig has to be put into R first.
    state.force_state("R");
    const glm::quat quarter_turn = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    state.update(0.1, quarter_turn);
    // 2 units/s forward, turned a quarter about +y: along +x.
    EXPECT_NEAR(state.delta_position().x, 0.2f, 1e-5f);
    EXPECT_NEAR(state.delta_position().z, 0.0f, 1e-5f);
    // The step given to the last update can be read back, which lets a displacement be turned into
    // a speed.
    EXPECT_DOUBLE_EQ(state.delta_time(), 0.1);

    // Halfway through a blend towards a still clip: half the speed.
    state.set_bool("b", true);
    // No rotation is passed from here on, and the motion stays along +z.
    state.update(0.1);
    // The weight is the one reached at the end of the update: 0.1 of 0.2 s is one half, so 2
    // units/s * 0.5 * 0.1 s = 0.1.
    EXPECT_NEAR(state.delta_position().z, 0.1f, 1e-5f);
    state.update(0.1);
    // The blend is complete, so A has the full weight and its clip does not move the root.
    EXPECT_NEAR(state.delta_position().z, 0.0f, 1e-5f);
    EXPECT_TRUE(state.is_state("A"));
}

TEST(AnimatorRootMotion, ZeroDeltaMovesNothingAndKeepsTimeButTakesAZeroSecondTransition) {
    AnimatorState state(
        rig(R"({"from": "R", "to": "C", "conditions": [{"parameter": "b", "mode": "true"}]})"));
    state.force_state("R");
    state.update(0.0);
    EXPECT_EQ(state.delta_position(), glm::vec3(0.0f));
    // Exact comparison is right here, since no time has been added.
    EXPECT_EQ(state.normalized_time(), 0.0);
    state.set_bool("b", true);
    // The transition has no duration, so it begins and ends within this update although no time
    // passes, and C is entered at time 0.
    state.update(0.0);
    EXPECT_TRUE(state.is_state("C"));
    EXPECT_EQ(state.delta_position(), glm::vec3(0.0f));
    EXPECT_EQ(state.normalized_time(), 0.0);
}

TEST(AnimatorReset, ReturnsToDefaultStateAndDefaultValues) {
    // The blend lasts 0.5 s and just one update of 0.1 s follows, so the reset comes in the middle
    // of it.
    AnimatorState state(rig(to_b(k_b, R"(, "duration": 0.5)")));
    state.set_bool("b", true);
    state.set_int("n", 9);
    state.set_float("x", 3.0f);
    state.set_trigger("go");
    state.update(0.1);
    // If no blend were running, the checks after the reset would prove nothing about one being
    // dropped.
    ASSERT_TRUE(state.in_transition());
    state.reset();
    EXPECT_TRUE(state.is_state("A"));
    EXPECT_FALSE(state.in_transition());
    EXPECT_EQ(state.normalized_time(), 0.0);
    EXPECT_FALSE(state.get_bool("b"));
    EXPECT_EQ(state.get_int("n"), 0);
    // Back to the default from the controller, which is 0.5 for x and not 0.
    EXPECT_EQ(state.get_float("x"), 0.5f);
    EXPECT_FALSE(state.get_bool("go"));
    // One more update shows that neither the old value of b nor the dropped blend leads on to B.
    state.update(0.1);
    EXPECT_EQ(state.current_clip_name(), "a");
}

} // namespace
} // namespace toni
