/*
 * Turns JSON text into a checked AnimatorController, stopping at the first fault with an error
 * that names its place. load_animator_controller reads the bytes, parse_animator_controller builds
 * the JSON tree, and the read_ functions copy it into plain structs through one Reader, which does
 * the type and range checks. Order matters here: parameters and states are read before
 * transitions, because transitions refer to them by name and store them as indexes. The
 * constructor then sorts the transitions into one list per state and one any-state list, so an
 * update looks only at those that could start.
 */
#include "platform/animation/animator_controller.h"

#include "platform/core/json_fault.h"

#include <nlohmann/json.hpp>

#include <cassert>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <utility>

namespace toni {

using Json = nlohmann::json;

// Moves the parts in, then derives the lookup lists from transitions_. Ranges are checked by
// assert alone, so a caller other than the parser must pass indexes that already fit: the default
// state and each destination within states, each source within states or k_any_state.
AnimatorController::AnimatorController(std::string name, UpdateMode update_mode,
                                       std::vector<Parameter> parameters, std::vector<State> states,
                                       int default_state, std::vector<Transition> transitions)
    : name_(std::move(name)), update_mode_(update_mode), parameters_(std::move(parameters)),
      states_(std::move(states)), default_state_(default_state),
      transitions_(std::move(transitions)) {
    assert(default_state_ >= 0 && default_state_ < static_cast<int>(states_.size()));
    // Lists that came in with the states are dropped because the loop below appends; leftovers
    // would become duplicate or foreign indexes.
    for (State& state : states_) state.transitions.clear();
    for (int i = 0; i < static_cast<int>(transitions_.size()); ++i) {
        const Transition& t = transitions_[i];
        assert(t.destination >= 0 && t.destination < static_cast<int>(states_.size()));
        assert(t.source >= k_any_state && t.source < static_cast<int>(states_.size()));
        // Indexes are pushed in ascending order, so both kinds of list keep file order, which
        // decides the winner when several transitions could start. Sources 0, -1, 0 give {1} for
        // any-state and {0, 2} for state 0.
        if (t.source == k_any_state)
            any_state_transitions_.push_back(i);
        else
            states_[t.source].transitions.push_back(i);
    }
}

// Compares names exactly, case included, and returns the first match. Parsed controllers have
// unique names, so there the first match is the only one.
int AnimatorController::parameter_index(std::string_view name) const {
    for (int i = 0; i < static_cast<int>(parameters_.size()); ++i)
        if (parameters_[i].name == name) return i;
    return -1;
}

int AnimatorController::state_index(std::string_view name) const {
    for (int i = 0; i < static_cast<int>(states_.size()); ++i)
        if (states_[i].name == name) return i;
    return -1;
}

// The base class is initialised before the members, so the message is put together while the three
// strings are still whole; only then are they moved from.
AnimatorControllerError::AnimatorControllerError(std::string file, std::string place,
                                                 std::string problem)
    : std::runtime_error(file + ": " + place + ": " + problem), file_(std::move(file)),
      place_(std::move(place)), problem_(std::move(problem)) {}

namespace {

// Walks the document, keeping the path of the value being read for error messages.
class Reader {
public:
    // Keeps a reference and no copy, so the string passed in must outlive the Reader.
    explicit Reader(const std::string& file) : file_(file) {}

    // Does not return, so callers can use a value right after its check, and find_state needs no
    // return after its loop. An empty place means the root of the document.
    [[noreturn]] void fail(const std::string& place, const std::string& problem) const {
        throw AnimatorControllerError(file_, place.empty() ? "top level" : place, problem);
    }

    // Adds no dot at the root: join("", "states") gives "states", while join("states[2]", "clip")
    // gives "states[2].clip".
    static std::string join(const std::string& place, std::string_view key) {
        return place.empty() ? std::string(key) : place + "." + std::string(key);
    }
    static std::string at(const std::string& place, std::size_t index) {
        return place + "[" + std::to_string(index) + "]";
    }

    // Called before any key of an object is looked up, so later code can rely on the value being
    // an object. Refusing unknown keys also catches a misspelt optional key, which would otherwise
    // quietly leave the default in force.
    void expect_object(const Json& value, const std::string& place,
                       std::initializer_list<std::string_view> allowed) const {
        if (!value.is_object()) fail(place, "expected an object");
        for (const auto& item : value.items()) {
            bool known = false;
            for (std::string_view key : allowed) known = known || item.key() == key;
            if (!known) fail(join(place, item.key()), "unknown key");
        }
    }

    // Null means the key is absent. A key written with a JSON null is returned like any other
    // value and then fails the type check of whoever reads it. The pointer leads into the
    // document, so it is good only while the tree lives.
    const Json* optional(const Json& object, std::string_view key) const {
        auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    }
    // The error is placed at the enclosing object, since a missing key has no place of its own.
    const Json& required(const Json& object, std::string_view key, const std::string& place) const {
        const Json* value = optional(object, key);
        if (!value) fail(place, "missing \"" + std::string(key) + "\"");
        return *value;
    }

    std::string string(const Json& value, const std::string& place) const {
        if (!value.is_string()) fail(place, "expected a string");
        std::string s = value.get<std::string>();
        if (s.empty()) fail(place, "must not be empty");
        return s;
    }
    bool boolean(const Json& value, const std::string& place) const {
        if (!value.is_boolean()) fail(place, "expected true or false");
        return value.get<bool>();
    }
    // Refuses 3.0 as well as 3.5, because the library stores any number written with a fraction as
    // floating point.
    int integer(const Json& value, const std::string& place) const {
        if (!value.is_number_integer()) fail(place, "expected an integer");
        // The library keeps non-negative integers as unsigned 64-bit and negative ones as signed,
        // so each is compared in its own type before it is narrowed. 3000000000 is stopped here
        // instead of changing value in an int.
        if (value.is_number_unsigned()
                ? value.get<std::uint64_t>() > INT_MAX
                : (value.get<std::int64_t>() > INT_MAX || value.get<std::int64_t>() < INT_MIN))
            fail(place, "integer out of range");
        return value.get<int>();
    }
    // Whole numbers pass too, so 2 and 2.0 read as the same float.
    float number(const Json& value, const std::string& place) const {
        if (!value.is_number()) fail(place, "expected a number");
        const double d = value.get<double>();
        if (!std::isfinite(d)) fail(place, "expected a finite number");
        return static_cast<float>(d);
    }
    float non_negative(const Json& value, const std::string& place) const {
        const float f = number(value, place);
        if (f < 0.0f) fail(place, "must not be negative");
        return f;
    }
    const Json& array(const Json& value, const std::string& place) const {
        if (!value.is_array()) fail(place, "expected an array");
        return value;
    }

private:
    const std::string& file_;
};

using ParameterType = AnimatorController::ParameterType;
using ConditionMode = AnimatorController::ConditionMode;

// Uses the same words as the file's "type" key, so an error message matches what was written
// there.
const char* type_name(ParameterType type) {
    switch (type) {
    case ParameterType::boolean:
        return "bool";
    case ParameterType::integer:
        return "int";
    case ParameterType::floating:
        return "float";
    case ParameterType::trigger:
        return "trigger";
    }
    return "?";
}

// A missing list gives an empty result and no error. The position in the result is the index that
// conditions store, so the order must not change afterwards.
std::vector<AnimatorController::Parameter> read_parameters(const Reader& r, const Json* list) {
    std::vector<AnimatorController::Parameter> parameters;
    if (!list) return parameters;
    r.array(*list, "parameters");
    for (std::size_t i = 0; i < list->size(); ++i) {
        const Json& entry = (*list)[i];
        const std::string place = Reader::at("parameters", i);
        r.expect_object(entry, place, {"name", "type", "default"});
        AnimatorController::Parameter p;
        p.name = r.string(r.required(entry, "name", place), Reader::join(place, "name"));
        // Only earlier entries are compared, so the error points at the second use of a name.
        for (const auto& other : parameters)
            if (other.name == p.name)
                r.fail(Reader::join(place, "name"), "parameter \"" + p.name + "\" given twice");
        const std::string type_place = Reader::join(place, "type");
        const std::string type = r.string(r.required(entry, "type", place), type_place);
        if (type == "bool")
            p.type = ParameterType::boolean;
        else if (type == "int")
            p.type = ParameterType::integer;
        else if (type == "float")
            p.type = ParameterType::floating;
        else if (type == "trigger")
            p.type = ParameterType::trigger;
        else
            r.fail(type_place, "unknown type \"" + type + "\" (bool, int, float or trigger)");
        // Read after the type, which decides both the JSON kind allowed and the field filled: an
        // int with default 3 sets i and leaves b and f alone. A trigger with default true starts
        // out set.
        if (const Json* def = r.optional(entry, "default")) {
            const std::string def_place = Reader::join(place, "default");
            switch (p.type) {
            case ParameterType::boolean:
            case ParameterType::trigger:
                p.default_value.b = r.boolean(*def, def_place);
                break;
            case ParameterType::integer:
                p.default_value.i = r.integer(*def, def_place);
                break;
            case ParameterType::floating:
                p.default_value.f = r.number(*def, def_place);
                break;
            }
        }
        parameters.push_back(std::move(p));
    }
    return parameters;
}

AnimatorController::Clip read_clip(const Reader& r, const Json& entry, const std::string& place) {
    r.expect_object(entry, place, {"name", "length", "loop", "root_motion"});
    AnimatorController::Clip clip;
    clip.name = r.string(r.required(entry, "name", place), Reader::join(place, "name"));
    const std::string length_place = Reader::join(place, "length");
    clip.length = r.number(r.required(entry, "length", place), length_place);
    // AnimatorState divides by this length, so 0 must not get through. The test comes after the
    // conversion to float, so a number too small for a float, which turns into 0, is refused too.
    if (clip.length <= 0.0f) r.fail(length_place, "a clip's length must be above 0 seconds");
    if (const Json* loop = r.optional(entry, "loop"))
        clip.loop = r.boolean(*loop, Reader::join(place, "loop"));
    if (const Json* motion = r.optional(entry, "root_motion")) {
        const std::string motion_place = Reader::join(place, "root_motion");
        if (!motion->is_array() || motion->size() != 3) r.fail(motion_place, "expected [x, y, z]");
        for (int k = 0; k < 3; ++k)
            clip.root_velocity[k] = r.number((*motion)[k], Reader::at(motion_place, k));
    }
    return clip;
}

// The position in the list becomes the state's index, used by transitions and by the default
// state.
std::vector<AnimatorController::State> read_states(const Reader& r, const Json& list) {
    r.array(list, "states");
    if (list.empty()) r.fail("states", "a controller needs at least one state");
    std::vector<AnimatorController::State> states;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& entry = list[i];
        const std::string place = Reader::at("states", i);
        r.expect_object(entry, place, {"name", "clip"});
        AnimatorController::State s;
        const std::string name_place = Reader::join(place, "name");
        s.name = r.string(r.required(entry, "name", place), name_place);
        // read_transitions tests "from" for this word before it looks at state names, so a state
        // called "any" could not be used as a source.
        if (s.name == "any") r.fail(name_place, "\"any\" names the any-state source");
        // find_state returns the first match, so a second state with the same name could not be
        // reached by name.
        for (const auto& other : states)
            if (other.name == s.name) r.fail(name_place, "state \"" + s.name + "\" given twice");
        if (const Json* clip = r.optional(entry, "clip"))
            s.clip = read_clip(r, *clip, Reader::join(place, "clip"));
        states.push_back(std::move(s));
    }
    return states;
}

// Turns a name into an index or throws, so callers never have to handle -1, which would mean
// k_any_state in a transition's source.
int find_state(const Reader& r, const std::vector<AnimatorController::State>& states,
               const std::string& name, const std::string& place) {
    for (int i = 0; i < static_cast<int>(states.size()); ++i)
        if (states[i].name == name) return i;
    r.fail(place, "unknown state \"" + name + "\"");
}

// Resolves the parameter and matches mode to type here, so conditions_hold can choose the field to
// compare without checking again.
AnimatorController::Condition
read_condition(const Reader& r, const Json& entry, const std::string& place,
               const std::vector<AnimatorController::Parameter>& parameters) {
    r.expect_object(entry, place, {"parameter", "mode", "value"});
    AnimatorController::Condition c;
    const std::string param_place = Reader::join(place, "parameter");
    const std::string name = r.string(r.required(entry, "parameter", place), param_place);
    c.parameter = -1;
    for (int i = 0; i < static_cast<int>(parameters.size()); ++i)
        if (parameters[i].name == name) c.parameter = i;
    if (c.parameter < 0) r.fail(param_place, "unknown parameter \"" + name + "\"");
    const ParameterType type = parameters[c.parameter].type;

    const std::string mode_place = Reader::join(place, "mode");
    const std::string mode = r.string(r.required(entry, "mode", place), mode_place);
    bool needs_value = false;
    // Each branch below records whether its mode suits the parameter's type. The verdict is given
    // once after the chain, so "greater" on a bool gets an error naming both the mode and the
    // type.
    bool fits = false;
    const bool numeric = type == ParameterType::integer || type == ParameterType::floating;
    if (mode == "true" || mode == "false") {
        c.mode = mode == "true" ? ConditionMode::is_true : ConditionMode::is_false;
        fits = type == ParameterType::boolean;
    } else if (mode == "trigger") {
        c.mode = ConditionMode::trigger;
        fits = type == ParameterType::trigger;
    } else if (mode == "equals" || mode == "not_equal") {
        c.mode = mode == "equals" ? ConditionMode::equals : ConditionMode::not_equal;
        fits = numeric;
        needs_value = true;
    } else if (mode == "greater" || mode == "less") {
        c.mode = mode == "greater" ? ConditionMode::greater : ConditionMode::less;
        fits = numeric;
        needs_value = true;
    } else {
        r.fail(mode_place, "unknown mode \"" + mode +
                               "\" (true, false, trigger, equals, not_equal, greater, less)");
    }
    if (!fits)
        r.fail(mode_place, "mode \"" + mode + "\" does not apply to " + type_name(type) +
                               " parameter \"" + name + "\"");

    const Json* value = r.optional(entry, "value");
    const std::string value_place = Reader::join(place, "value");
    // Both directions are errors: a missing value would mean comparing with 0 unnoticed, and a
    // value given to "true", "false" or "trigger" would have no effect.
    if (needs_value && !value) r.fail(place, "mode \"" + mode + "\" needs a \"value\"");
    if (!needs_value && value) r.fail(value_place, "mode \"" + mode + "\" takes no value");
    if (value) {
        // Modes that take a value fit only int and float parameters, so whatever is not an int
        // here is a float. An int parameter therefore refuses a value of 1.5.
        if (type == ParameterType::integer)
            c.int_value = r.integer(*value, value_place);
        else
            c.float_value = r.number(*value, value_place);
    }
    return c;
}

// Needs the finished state and parameter lists, since names are turned into indexes into them. A
// missing list is allowed and leaves the controller with no transitions.
std::vector<AnimatorController::Transition>
read_transitions(const Reader& r, const Json* list,
                 const std::vector<AnimatorController::State>& states,
                 const std::vector<AnimatorController::Parameter>& parameters) {
    std::vector<AnimatorController::Transition> transitions;
    if (!list) return transitions;
    r.array(*list, "transitions");
    for (std::size_t i = 0; i < list->size(); ++i) {
        const Json& entry = (*list)[i];
        const std::string place = Reader::at("transitions", i);
        r.expect_object(entry, place,
                        {"from", "to", "conditions", "exit_time", "duration", "duration_fraction"});
        AnimatorController::Transition t;
        const std::string from_place = Reader::join(place, "from");
        const std::string from = r.string(r.required(entry, "from", place), from_place);
        t.source = from == "any" ? AnimatorController::k_any_state
                                 : find_state(r, states, from, from_place);
        const std::string to_place = Reader::join(place, "to");
        t.destination =
            find_state(r, states, r.string(r.required(entry, "to", place), to_place), to_place);
        // An any-state source is -1 and so never equals a destination. For those transitions
        // pick_transition does the matching check at run time, against the current state.
        if (t.source == t.destination) r.fail(to_place, "a state cannot transition to itself");

        if (const Json* conditions = r.optional(entry, "conditions")) {
            const std::string list_place = Reader::join(place, "conditions");
            r.array(*conditions, list_place);
            for (std::size_t k = 0; k < conditions->size(); ++k)
                t.conditions.push_back(
                    read_condition(r, (*conditions)[k], Reader::at(list_place, k), parameters));
        }
        if (const Json* exit_time = r.optional(entry, "exit_time"))
            t.exit_time = r.non_negative(*exit_time, Reader::join(place, "exit_time"));
        // Tests whether an exit time was given, not its size, so 0 counts. With neither conditions
        // nor exit time, the transition would be ready at every update. An empty "conditions"
        // array counts as none.
        if (t.conditions.empty() && !t.exit_time)
            r.fail(place, "a transition needs conditions or an exit time");

        const Json* duration = r.optional(entry, "duration");
        const Json* fraction = r.optional(entry, "duration_fraction");
        // Both keys fill the same field, so only one may appear. With neither, the duration stays
        // 0 and the switch happens within one update.
        if (duration && fraction)
            r.fail(place, "give \"duration\" or \"duration_fraction\", not both");
        if (duration) t.duration = r.non_negative(*duration, Reader::join(place, "duration"));
        if (fraction) {
            // The fraction is stored as written; start_transition turns it into seconds once the
            // state being left is known.
            t.duration = r.non_negative(*fraction, Reader::join(place, "duration_fraction"));
            t.duration_is_fraction = true;
        }
        transitions.push_back(std::move(t));
    }
    return transitions;
}

// "line L, column C" of a byte offset into the text (both from 1).
std::string text_position(std::string_view text, std::size_t byte) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

} // namespace

AnimatorController parse_animator_controller(std::string_view text, const std::string& file,
                                             std::string name) {
    const Reader r(file);
    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::exception&) {
        // The parser's byte is one past the offending character.
        const JsonFault fault = find_json_fault(text);
        // Byte 1 becomes offset 0, the first character. The test for 0 keeps the unsigned
        // subtraction from wrapping round to a huge offset.
        const std::size_t byte = fault.byte > 0 ? fault.byte - 1 : 0;
        const std::string& what = fault.what;
        // The position is already given as the error's place, so the message is cut to start at
        // "syntax error"; one without those words is kept whole.
        const std::size_t cut = what.find("syntax error");
        r.fail(text_position(text, byte),
               "bad JSON: " + (cut == std::string::npos ? what : what.substr(cut)));
    }

    // The root has an empty place, so its keys are reported without a prefix.
    r.expect_object(root, "",
                    {"update_mode", "parameters", "default_state", "states", "transitions"});
    auto update_mode = AnimatorController::UpdateMode::scaled;
    if (const Json* mode = r.optional(root, "update_mode")) {
        const std::string value = r.string(*mode, "update_mode");
        if (value == "unscaled")
            update_mode = AnimatorController::UpdateMode::unscaled;
        else if (value != "scaled")
            r.fail("update_mode", "unknown update mode \"" + value + "\" (scaled or unscaled)");
    }
    std::vector<AnimatorController::Parameter> parameters =
        read_parameters(r, r.optional(root, "parameters"));
    std::vector<AnimatorController::State> states = read_states(r, r.required(root, "states", ""));
    // Can only be resolved once the states are read, wherever the key stands in the file.
    const int default_state =
        find_state(r, states, r.string(r.required(root, "default_state", ""), "default_state"),
                   "default_state");
    std::vector<AnimatorController::Transition> transitions =
        read_transitions(r, r.optional(root, "transitions"), states, parameters);
    return AnimatorController(std::move(name), update_mode, std::move(parameters),
                              std::move(states), default_state, std::move(transitions));
}

AnimatorController load_animator_controller(const std::string& path) {
    // Binary mode stops line endings from being converted, so byte offsets in errors match the
    // file.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AnimatorControllerError(path, "file", "cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    // "assets/animators/hero.json" gives the name "hero", while errors carry the full path. An
    // empty file reaches the parser as empty text and is reported as bad JSON.
    return parse_animator_controller(text.str(), path, std::filesystem::path(path).stem().string());
}

} // namespace toni
