#pragma once

#include "platform/animation/animator_controller.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace toni {

// One running copy of a controller: its parameter store and where layer 0 stands.
//
// Parameters are written at once but read only by update(), so a value set and cleared again
// between two updates is never seen. Each update examines the "from any state" transitions first
// (one leading to the current state is passed over), then the current state's, each in file order;
// the first whose conditions all hold and whose exit time is reached starts. A transition that
// runs is not interrupted; until it ends the source state stays current. A trigger is consumed
// when a transition that tests it starts.
//
// Within one update the choice comes first, on the times the last update left (an exit time is
// reached once the normalised time is at or past it; on a looping clip, an exit time below 1
// comes once a loop, as the fraction passes it). Then time advances by dt, and a transition
// whose duration has run out (a 0 s one at once) leaves its destination current, having played
// for the length of the blend. A state without a clip lasts 1 s for normalised time.
class AnimatorState {
public:
    // The state path prefix of layer 0, as in "Base Layer.Grounded".
    static constexpr std::string_view k_layer_path = "Base Layer.";

    explicit AnimatorState(std::shared_ptr<const AnimatorController> controller);

    const AnimatorController& controller() const { return *controller_; }

    // Parameters by name. A name the controller lacks, or a parameter of another kind, is ignored
    // with a debug warning and reads false / 0. get_bool also reads a trigger (set, not consumed).
    void set_bool(std::string_view name, bool value);
    void set_int(std::string_view name, int value);
    void set_float(std::string_view name, float value);
    void set_trigger(std::string_view name);
    void reset_trigger(std::string_view name);
    bool get_bool(std::string_view name) const;
    int get_int(std::string_view name) const;
    float get_float(std::string_view name) const;

    // The same by index (AnimatorController::parameter_index) for per-frame writers: no lookup,
    // no warning; the index must name a parameter of the kind written.
    void set_bool_at(int index, bool value);
    void set_int_at(int index, int value);
    void set_float_at(int index, float value);
    bool get_bool_at(int index) const;
    int get_int_at(int index) const;
    float get_float_at(int index) const;

    // One animation update of `dt` seconds (>= 0): transitions, then time, then this update's
    // root-motion displacement turned into world space by `world_rotation`.
    void update(double dt, const Quat& world_rotation = k_identity) {
        update_turning(dt, [&world_rotation] { return world_rotation; });
    }
    // The same, asking `rotation()` for the world rotation only when the update moves. Not
    // `undoable`: it keeps nothing to take back, and undo_update() must not follow.
    template <class Rotation>
    void update_turning(double dt, Rotation&& rotation, bool undoable = true) {
        const Vec3 moved = advance(dt, undoable);
        // A clip that stands still moves nothing however the object is turned: turning a vector
        // of positive zeros gives positive zeros.
        const bool still = std::bit_cast<std::uint32_t>(moved.x) == 0 &&
                           std::bit_cast<std::uint32_t>(moved.y) == 0 &&
                           std::bit_cast<std::uint32_t>(moved.z) == 0;
        at_.delta_position = still ? moved : rotation() * moved;
    }
    // Takes the last update back, as if it had not run: the playhead and the triggers it
    // consumed. Only right after an undoable update, before anything else touches this state.
    void undo_update();

    // Read-outs, as of the last update.
    // The current state's clip name (the source state's during a transition); empty without one.
    const std::string& current_clip_name() const;
    // True when the current state has this short name or the full path "Base Layer.<name>".
    bool is_state(std::string_view name) const;
    const std::string& current_state_name() const;
    int current_state() const { return at_.current; }
    // Elapsed time in the current state over its length; keeps growing past 1 (loops counted).
    double normalized_time() const;
    bool in_transition() const { return at_.transition >= 0; }
    // During a transition: the destination state, how far the blend has come (0..1) and the
    // seconds the destination has played; -1, 0 and 0 otherwise.
    int next_state() const;
    float transition_progress() const;
    double next_state_time() const { return in_transition() ? at_.next_time : 0.0; }
    Vec3 delta_position() const { return at_.delta_position; } // world units, this update
    double delta_time() const { return at_.delta_time; }       // seconds, this update

    // Test hook: the named state becomes current at time 0, ending any transition. False (and no
    // change) when the controller has no such state.
    bool force_state(std::string_view name);
    // Back to the default state at time 0 with every parameter at its default (reactivation).
    void reset();

private:
    using Value = AnimatorController::ParameterValue;
    using Type = AnimatorController::ParameterType;

    // The parameter's index when it exists and has one of the accepted kinds; else warns, -1.
    int checked(std::string_view name, Type kind, const char* operation) const;
    int checked(std::string_view name, Type kind, Type also, const char* operation) const;

    bool conditions_hold(const AnimatorController::Transition& t) const;
    bool exit_time_reached(const AnimatorController::Transition& t) const;
    int pick_transition() const;
    void start_transition(int index);
    void enter(int state, double time);
    // The update but for turning: returns the displacement in the object's own space.
    Vec3 advance(double dt, bool undoable);

    std::shared_ptr<const AnimatorController> controller_;

    // Where layer 0 stands: everything an update changes besides consumed triggers.
    struct Playhead {
        int current = 0;
        double time = 0.0;      // seconds in the current state
        double prev_time = 0.0; // before the last advance: exit times are tested on (prev, time]
        // The state was entered after the last advance (by a transition ending or a reset): the
        // window is [0, time], so an exit point at its very start still counts.
        bool window_from_entry = true;

        int transition = -1;              // running transition, -1 when none
        double transition_elapsed = 0.0;  // seconds
        double transition_duration = 0.0; // seconds
        double next_time = 0.0;           // seconds the destination has played during the blend

        Vec3 delta_position{0.0f};
        double delta_time = 0.0;
    };
    Playhead at_;
    // For undo_update() after an undoable update: the transition it started (-1: none) and the
    // playhead as it found it.
    int started_ = -1;
    std::vector<Value> values_;
    Playhead before_;
};

} // namespace toni
