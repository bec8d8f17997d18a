/*
 * Checks that animator JSON becomes the right controller and that a faulty document is refused
 * with an error naming its exact spot. The first test parses one good document and compares the
 * result field by field. The error cases take a small valid document, spoil one part of it, and
 * run through a single parameterised test that compares the file, place and problem carried by the
 * exception. The last test goes through the loader that takes a path, and expects the same
 * exception type when there is nothing to read.
 */
#include "platform/animation/animator_controller.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace toni {
namespace {

// The default state is the second entry, and the transition out of the second state is listed
// before the one out of the first. An index left at 0 or a transition filed under the wrong state
// therefore shows up as a mismatch.
TEST(AnimatorControllerLoad, ReadsEveryPart) {
    const AnimatorController c = parse_animator_controller(R"({
      "update_mode": "unscaled",
      "parameters": [{"name": "run", "type": "bool", "default": true},
                     {"name": "n", "type": "int", "default": -2},
                     {"name": "speed", "type": "float", "default": 1.5},
                     {"name": "go", "type": "trigger"}],
      "default_state": "Walk",
      "states": [{"name": "Stand"},
                 {"name": "Walk", "clip": {"name": "walking", "length": 0.8, "loop": true,
                                           "root_motion": [0, 0, 1.25]}}],
      "transitions": [
        {"from": "any", "to": "Stand", "conditions": [{"parameter": "go", "mode": "trigger"}]},
        {"from": "Walk", "to": "Stand", "conditions": [
            {"parameter": "n", "mode": "greater", "value": 3},
            {"parameter": "speed", "mode": "less", "value": 0.5}],
         "exit_time": 0.75, "duration_fraction": 0.25},
        {"from": "Stand", "to": "Walk", "conditions": [{"parameter": "run", "mode": "true"}],
         "duration": 0.1}]
    })",
                                                           "walker.json", "walker");
    // The name comes from the third argument; the JSON itself carries no name at its top level.
    EXPECT_EQ(c.name(), "walker");
    EXPECT_EQ(c.update_mode(), AnimatorController::UpdateMode::unscaled);
    // A wrong count has to stop the test here, because the lines below index up to
    // parameters()[3].
    ASSERT_EQ(c.parameters().size(), 4u);
    EXPECT_TRUE(c.parameters()[0].default_value.b);
    EXPECT_EQ(c.parameters()[1].default_value.i, -2);
    EXPECT_EQ(c.parameters()[2].default_value.f, 1.5f);
    EXPECT_EQ(c.parameters()[3].type, AnimatorController::ParameterType::trigger);
    EXPECT_EQ(c.default_state(), 1);
    EXPECT_FALSE(c.states()[0].clip);
    // A state without a clip still has a length, 1 second, so times measured in state lengths stay
    // defined for it.
    EXPECT_EQ(c.states()[0].length(), 1.0f);
    const AnimatorController::Clip& walk = *c.states()[1].clip;
    EXPECT_EQ(walk.name, "walking");
    // 0.8 has no exact binary form. The exact comparison holds because the value is stored as the
    // float nearest to 0.8, which is what the literal 0.8f is.
    EXPECT_EQ(walk.length, 0.8f);
    EXPECT_TRUE(walk.loop);
    // The file's root_motion is taken as a velocity and is not divided by the clip length: with a
    // length of 0.8, a displacement per loop would have come out as 1.25 / 0.8 = 1.5625.
    EXPECT_EQ(walk.root_velocity, glm::vec3(0, 0, 1.25f));

    // States refer to transitions by their index in file order. Transition 0 comes from "any" and
    // is kept in a list of its own; 1 leaves Walk (state 1) and 2 leaves Stand (state 0).
    EXPECT_EQ(c.any_state_transitions(), std::vector<int>{0});
    EXPECT_EQ(c.states()[1].transitions, std::vector<int>{1});
    EXPECT_EQ(c.states()[0].transitions, std::vector<int>{2});
    const AnimatorController::Transition& t = c.transitions()[1];
    EXPECT_EQ(t.source, 1);
    EXPECT_EQ(t.destination, 0);
    ASSERT_EQ(t.conditions.size(), 2u);
    // The value of a condition lands in the field that fits its parameter's type: n is an int, so
    // 3 is in int_value, while speed is a float, so 0.5 is in float_value.
    EXPECT_EQ(t.conditions[0].mode, AnimatorController::ConditionMode::greater);
    EXPECT_EQ(t.conditions[0].int_value, 3);
    EXPECT_EQ(t.conditions[1].float_value, 0.5f);
    EXPECT_EQ(t.exit_time, 0.75f);
    // "duration" and "duration_fraction" share one field, and this flag tells which of them was
    // given. Here 0.25 means a quarter of a state's length, whereas the 0.1 of transition 2 is in
    // seconds.
    EXPECT_TRUE(t.duration_is_fraction);
    EXPECT_EQ(t.duration, 0.25f);
    EXPECT_EQ(c.transitions()[2].duration, 0.1f);
    // An absent exit time is kept apart from an exit time of 0, which is a valid value with a
    // meaning of its own.
    EXPECT_FALSE(c.transitions()[2].exit_time);
}

// One spoiled document and the error expected from it. The name also becomes the end of the test's
// name, so it must be unique in the table and made of letters and digits.
struct BadFile {
    const char* name;
    std::string text;
    // Compared in full, unlike the problem, so a change in how paths are spelled breaks these
    // cases.
    std::string place;
    std::string problem; // a part of the message
};

// A file assembled from parts, so that each case spoils one of them.
std::string with(const std::string& parameters, const std::string& states,
                 const std::string& transitions, const std::string& extra = "") {
    // The three lists are given without their brackets. `extra` follows the closing bracket of the
    // transitions, so it has to bring its own leading comma. The default state is fixed, so each
    // list of states passed in must contain an "A".
    return R"({"parameters": [)" + parameters + R"(], "default_state": "A", "states": [)" + states +
           R"(], "transitions": [)" + transitions + "]" + extra + "}";
}
// Two parameters, so one appended by a case is reported as parameters[2].
const std::string k_params = R"({"name": "b", "type": "bool"}, {"name": "n", "type": "int"})";
// Two states, so an appended one is states[2]. Together with the parameters above they are valid,
// which leaves the spoiled part as the sole cause of an error.
const std::string k_states = R"({"name": "A", "clip": {"name": "a", "length": 1}}, {"name": "B"})";
// A valid transition from A to B. `rest` adds further keys and must start with a comma. Placed
// first in a list, it moves the faulty entry to transitions[1], which shows that the reported
// index is counted and not fixed at 0.
std::string on_b(const std::string& rest = "") {
    return R"({"from": "A", "to": "B", "conditions": [{"parameter": "b", "mode": "true"}])" + rest +
           "}";
}

// GoogleTest finds this through the namespace of BadFile, so it must stay beside the type. Without
// it the parameter would be printed as raw bytes.
void PrintTo(const BadFile& b, std::ostream* out) {
    *out << b.name;
}

class LoaderErrors : public testing::TestWithParam<BadFile> {};

// Another exception type is not caught here and fails the test as well, so each fault must surface
// as AnimatorControllerError.
TEST_P(LoaderErrors, NameFileAndPlace) {
    const BadFile& bad = GetParam();
    try {
        parse_animator_controller(bad.text, "assets/animators/bad.json", "bad");
        // Reached when the parser returns normally; a document taken without complaint is a
        // failure too.
        FAIL() << "accepted";
    } catch (const AnimatorControllerError& e) {
        EXPECT_EQ(e.file(), "assets/animators/bad.json");
        EXPECT_EQ(e.place(), bad.place);
        EXPECT_NE(e.problem().find(bad.problem), std::string::npos) << e.problem();
        const std::string what = e.what();
        // Searching backwards from position 0 can match at index 0 alone, so this asks whether the
        // message starts with the file and the place.
        EXPECT_EQ(what.rfind("assets/animators/bad.json: " + bad.place + ": ", 0), 0u) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Animator, LoaderErrors,
    testing::Values(
        BadFile{"BadJson", "{\n  \"states\": [\n    {\"name\": \"A\",}\n  ]\n}",
                "line 3, column 18", "bad JSON"},
        BadFile{"EmptyText", "", "line 1, column 1", "bad JSON"},
        BadFile{"NumberBeyondAnyNumberType", "{\"states\": [\n  {\"name\": 1e999}]}",
                "line 2, column 16", "number overflow"},
        BadFile{"NotAnObject", "[1, 2]", "top level", "expected an object"},
        BadFile{"UnknownTopKey", with(k_params, k_states, "", R"(, "layers": 2)"), "layers",
                "unknown key"},
        BadFile{"MissingStates", R"({"default_state": "A"})", "top level", "missing \"states\""},
        BadFile{"NoStates", R"({"default_state": "A", "states": []})", "states", "at least one"},
        BadFile{"UnknownDefaultState", R"({"default_state": "Z", "states": [{"name": "A"}]})",
                "default_state", "unknown state \"Z\""},
        BadFile{"BadUpdateMode", with(k_params, k_states, "", R"(, "update_mode": "fast")"),
                "update_mode", "unknown update mode"},
        BadFile{"UnknownParameterType", with(R"({"name": "b", "type": "string"})", k_states, ""),
                "parameters[0].type", "unknown type \"string\""},
        BadFile{"DefaultOfWrongType",
                with(R"({"name": "n", "type": "int", "default": 1.5})", k_states, ""),
                "parameters[0].default", "expected an integer"},
        BadFile{"BoolDefaultGivenAsNumber",
                with(R"({"name": "b", "type": "bool", "default": 0})", k_states, ""),
                "parameters[0].default", "expected true or false"},
        BadFile{"DuplicateParameter",
                with(k_params + R"(, {"name": "b", "type": "bool"})", k_states, ""),
                "parameters[2].name", "given twice"},
        BadFile{"DuplicateState", with(k_params, k_states + R"(, {"name": "A"})", ""),
                "states[2].name", "given twice"},
        BadFile{"StateNamedAny", with(k_params, k_states + R"(, {"name": "any"})", ""),
                "states[2].name", "any-state"},
        BadFile{"ZeroLengthClip",
                with(k_params, R"({"name": "A", "clip": {"name": "a", "length": 0}})", ""),
                "states[0].clip.length", "above 0"},
        BadFile{"ClipLengthAsString",
                with(k_params, R"({"name": "A", "clip": {"name": "a", "length": "1"}})", ""),
                "states[0].clip.length", "expected a number"},
        BadFile{"ShortRootMotion",
                with(k_params,
                     R"({"name": "A", "clip": {"name": "a", "length": 1, "root_motion": [0, 1]}})",
                     ""),
                "states[0].clip.root_motion", "[x, y, z]"},
        BadFile{
            "UnknownClipKey",
            with(k_params, R"({"name": "A", "clip": {"name": "a", "length": 1, "speed": 2}})", ""),
            "states[0].clip.speed", "unknown key"},
        BadFile{"TransitionFromUnknownState",
                with(k_params, k_states, on_b() + R"(, {"from": "Q", "to": "A", "exit_time": 1})"),
                "transitions[1].from", "unknown state \"Q\""},
        BadFile{"TransitionToUnknownState",
                with(k_params, k_states, R"({"from": "any", "to": "Q", "exit_time": 1})"),
                "transitions[0].to", "unknown state \"Q\""},
        BadFile{"SelfTransition",
                with(k_params, k_states, R"({"from": "A", "to": "A", "exit_time": 1})"),
                "transitions[0].to", "itself"},
        BadFile{"UnknownParameterInCondition",
                with(k_params, k_states,
                     R"({"from": "A", "to": "B", "conditions": [{"parameter": "b", "mode": "true"},
                        {"parameter": "hurm", "mode": "true"}]})"),
                "transitions[0].conditions[1].parameter", "unknown parameter \"hurm\""},
        BadFile{
            "ModeOfAnotherKind",
            with(k_params, k_states,
                 R"({"from": "A", "to": "B", "conditions": [{"parameter": "n", "mode": "true"}]})"),
            "transitions[0].conditions[0].mode", "does not apply to int parameter \"n\""},
        BadFile{
            "UnknownMode",
            with(k_params, k_states,
                 R"({"from": "A", "to": "B", "conditions": [{"parameter": "b", "mode": "If"}]})"),
            "transitions[0].conditions[0].mode", "unknown mode \"If\""},
        BadFile{
            "ComparisonWithoutValue",
            with(k_params, k_states,
                 R"({"from": "A", "to": "B", "conditions": [{"parameter": "n", "mode": "less"}]})"),
            "transitions[0].conditions[0]", "needs a \"value\""},
        BadFile{
            "IntComparedWithFraction",
            with(
                k_params, k_states,
                R"({"from": "A", "to": "B", "conditions": [{"parameter": "n", "mode": "equals", "value": 0.5}]})"),
            "transitions[0].conditions[0].value", "expected an integer"},
        BadFile{
            "BoolConditionWithValue",
            with(
                k_params, k_states,
                R"({"from": "A", "to": "B", "conditions": [{"parameter": "b", "mode": "true", "value": 1}]})"),
            "transitions[0].conditions[0].value", "takes no value"},
        BadFile{"NeitherConditionsNorExitTime",
                with(k_params, k_states, R"({"from": "A", "to": "B"})"), "transitions[0]",
                "conditions or an exit time"},
        BadFile{"NegativeDuration", with(k_params, k_states, on_b(R"(, "duration": -0.1)")),
                "transitions[0].duration", "negative"},
        BadFile{"BothDurations",
                with(k_params, k_states, on_b(R"(, "duration": 0, "duration_fraction": 0.5)")),
                "transitions[0]", "not both"},
        BadFile{"NegativeExitTime", with(k_params, k_states, on_b(R"(, "exit_time": -1)")),
                "transitions[0].exit_time", "negative"},
        BadFile{"UnknownTransitionKey", with(k_params, k_states, on_b(R"(, "interrupt": true)")),
                "transitions[0].interrupt", "unknown key"}),
    [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

// No text ever reaches the parser here, so the error has to carry the path exactly as it was
// passed in.
TEST(AnimatorControllerLoad, MissingFileNamesTheFile) {
    try {
        load_animator_controller("/nonexistent/ghost.json");
        FAIL() << "accepted";
    } catch (const AnimatorControllerError& e) {
        EXPECT_EQ(e.file(), "/nonexistent/ghost.json");
        EXPECT_NE(std::string(e.what()).find("cannot be read"), std::string::npos);
    }
}

} // namespace
} // namespace toni
