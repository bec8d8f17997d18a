#pragma once

#include "platform/core/math.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace toni {

// An animator controller: the shared, immutable description of one character's state machine
// (parameters, the states of layer 0 with their clips, and the transitions between them). Many
// animators share one controller; each keeps its own runtime state (AnimatorState).
//
// File format (assets/animators/<name>.json), every key other than those marked optional required:
//   {
//     "update_mode": "scaled" | "unscaled",                        optional, default "scaled"
//     "parameters": [ { "name": "die", "type": "bool" | "int" | "float" | "trigger",
//                       "default": false | 0 | 0.0 } ],              default optional (false/0)
//     "default_state": "Idle",
//     "states": [ { "name": "Idle",
//                   "clip": { "name": "Idle", "length": 2.0, "loop": true,
//                             "root_motion": [0, 0, 0] } } ],        clip and root_motion optional
//     "transitions": [ { "from": "Idle" | "any", "to": "Running",
//                        "conditions": [ { "parameter": "run", "mode": "true" } ],
//                        "exit_time": 1.0, "duration": 0.0 } ]
//   }
// Condition modes: "true", "false" (bool); "equals", "not_equal", "greater", "less" with a
// "value" (int, float); "trigger" (trigger). "exit_time" is optional (normalised source time);
// "duration" is in seconds, or "duration_fraction" gives it as a fraction of the source clip.
// Unknown keys are errors, like unknown fields in scene files.
class AnimatorController {
public:
    enum class ParameterType { boolean, integer, floating, trigger };
    enum class UpdateMode { scaled, unscaled };
    enum class ConditionMode { is_true, is_false, equals, not_equal, greater, less, trigger };

    struct ParameterValue {
        bool b = false; // bool and trigger parameters
        int i = 0;
        float f = 0.0f;
    };

    struct Parameter {
        std::string name;
        ParameterType type = ParameterType::boolean;
        ParameterValue default_value;
    };

    struct Clip {
        std::string name;
        float length = 1.0f;      // seconds, > 0
        bool loop = false;        // a clip that does not loop holds its last frame
        Vec3 root_velocity{0.0f}; // local units per second, moved while the clip plays
    };

    struct State {
        std::string name;
        std::optional<Clip> clip;     // none: the state reports no clip
        std::vector<int> transitions; // indexes into transitions(), in file order
        // Seconds one normalised unit lasts: the clip's length, 1 s without a clip.
        float length() const { return clip ? clip->length : 1.0f; }
    };

    struct Condition {
        int parameter = 0; // index into parameters()
        ConditionMode mode = ConditionMode::is_true;
        int int_value = 0;
        float float_value = 0.0f;
    };

    static constexpr int k_any_state = -1;

    struct Transition {
        int source = k_any_state; // index into states(), or k_any_state
        int destination = 0;
        std::vector<Condition> conditions;
        std::optional<float> exit_time; // normalised time of the source state, >= 0
        float duration = 0.0f;          // seconds, or a fraction of the source clip (below)
        bool duration_is_fraction = false;
    };

    AnimatorController(std::string name, UpdateMode update_mode, std::vector<Parameter> parameters,
                       std::vector<State> states, int default_state,
                       std::vector<Transition> transitions);

    const std::string& name() const { return name_; }
    UpdateMode update_mode() const { return update_mode_; }
    const std::vector<Parameter>& parameters() const { return parameters_; }
    const std::vector<State>& states() const { return states_; }
    const std::vector<Transition>& transitions() const { return transitions_; }
    // "From any state" transitions, in file order; they are examined before the current state's.
    const std::vector<int>& any_state_transitions() const { return any_state_transitions_; }
    int default_state() const { return default_state_; }

    // -1 when the controller has no such parameter / state.
    int parameter_index(std::string_view name) const;
    int state_index(std::string_view name) const;

private:
    std::string name_;
    UpdateMode update_mode_;
    std::vector<Parameter> parameters_;
    std::vector<State> states_;
    int default_state_;
    std::vector<Transition> transitions_;
    std::vector<int> any_state_transitions_;
};

// A controller file that cannot be used: the file, the place in it (a path such as
// "transitions[3].conditions[0].parameter", or "line 4, column 7" for bad JSON) and what is wrong.
class AnimatorControllerError : public std::runtime_error {
public:
    AnimatorControllerError(std::string file, std::string place, std::string problem);

    const std::string& file() const { return file_; }
    const std::string& place() const { return place_; }
    const std::string& problem() const { return problem_; }

private:
    std::string file_;
    std::string place_;
    std::string problem_;
};

// Parses a controller from JSON text; `file` names it in errors and `name` becomes its name.
// Throws AnimatorControllerError on any fault; never crashes on bad data.
AnimatorController parse_animator_controller(std::string_view text, const std::string& file,
                                             std::string name);

// Reads and parses the file at `path`; the controller is named after the file's stem.
AnimatorController load_animator_controller(const std::string& path);

} // namespace toni
