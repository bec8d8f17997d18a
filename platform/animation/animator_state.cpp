/*
 * Plays one animator through a controller that it shares and does not modify. Callers set
 * parameters by name or index and then call advance, which picks a transition if none is running,
 * moves the clocks, blends root velocity and enters the destination once the transition is over.
 * at_ gathers the playback state, so undo_update can restore it from one copy. values_ runs
 * parallel to the controller's parameters, and an undo sets only consumed triggers there.
 * Transitions are picked before time moves, so each decision rests on the time earlier updates
 * gathered.
 */
#include "platform/animation/animator_state.h"

#include "platform/core/log.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace toni {

namespace {

// Times accumulate frame deltas, so 50 steps of 0.02 s may fall a hair short of 1 s; comparisons
// against exit times and durations allow this much (seconds).
constexpr double k_time_tolerance = 1e-6;

const char* kind_name(AnimatorController::ParameterType type) {
    switch (type) {
    case AnimatorController::ParameterType::boolean:
        return "a bool";
    case AnimatorController::ParameterType::integer:
        return "an int";
    case AnimatorController::ParameterType::floating:
        return "a float";
    case AnimatorController::ParameterType::trigger:
        return "a trigger";
    }
    return "?";
}

} // namespace

AnimatorState::AnimatorState(std::shared_ptr<const AnimatorController> controller)
    : controller_(std::move(controller)) {
    assert(controller_);
    reset();
}

// ---- parameters ----

int AnimatorState::checked(std::string_view name, Type kind, const char* operation) const {
    return checked(name, kind, kind, operation);
}

// Turns a name into an index, or logs at debug level and returns -1 if the name is unknown or its
// type is neither of the two given. Setters then do nothing and getters return false or 0, so a
// wrong name does not stop the program.
int AnimatorState::checked(std::string_view name, Type kind, Type also,
                           const char* operation) const {
    const int index = controller_->parameter_index(name);
    if (index < 0) {
        log_debug("Animator " + controller_->name() + ": " + operation + " \"" + std::string(name) +
                  "\": no such parameter");
        return -1;
    }
    const Type type = controller_->parameters()[index].type;
    if (type != kind && type != also) {
        log_debug("Animator " + controller_->name() + ": " + operation + " \"" + std::string(name) +
                  "\": the parameter is " + kind_name(type));
        return -1;
    }
    return index;
}

void AnimatorState::set_bool(std::string_view name, bool value) {
    if (int i = checked(name, Type::boolean, "set_bool"); i >= 0) values_[i].b = value;
}
void AnimatorState::set_int(std::string_view name, int value) {
    if (int i = checked(name, Type::integer, "set_int"); i >= 0) values_[i].i = value;
}
void AnimatorState::set_float(std::string_view name, float value) {
    if (int i = checked(name, Type::floating, "set_float"); i >= 0) values_[i].f = value;
}
// The trigger stays set until a transition that tests it starts, or until it is reset; a
// transition already running does not use it up.
void AnimatorState::set_trigger(std::string_view name) {
    if (int i = checked(name, Type::trigger, "set_trigger"); i >= 0) values_[i].b = true;
}
void AnimatorState::reset_trigger(std::string_view name) {
    if (int i = checked(name, Type::trigger, "reset_trigger"); i >= 0) values_[i].b = false;
}
bool AnimatorState::get_bool(std::string_view name) const {
    // Triggers may be read as bools, but set_bool refuses them.
    const int i = checked(name, Type::boolean, Type::trigger, "get_bool");
    return i >= 0 && values_[i].b;
}
int AnimatorState::get_int(std::string_view name) const {
    const int i = checked(name, Type::integer, "get_int");
    return i >= 0 ? values_[i].i : 0;
}
float AnimatorState::get_float(std::string_view name) const {
    const int i = checked(name, Type::floating, "get_float");
    return i >= 0 ? values_[i].f : 0.0f;
}

// Skips the name lookup. The index must come from this controller's parameters and the type must
// match; both are checked by assert only.
void AnimatorState::set_bool_at(int index, bool value) {
    assert(controller_->parameters().at(index).type == Type::boolean);
    values_[index].b = value;
}
void AnimatorState::set_int_at(int index, int value) {
    assert(controller_->parameters().at(index).type == Type::integer);
    values_[index].i = value;
}
void AnimatorState::set_float_at(int index, float value) {
    assert(controller_->parameters().at(index).type == Type::floating);
    values_[index].f = value;
}
bool AnimatorState::get_bool_at(int index) const {
    return values_.at(index).b;
}
int AnimatorState::get_int_at(int index) const {
    return values_.at(index).i;
}
float AnimatorState::get_float_at(int index) const {
    return values_.at(index).f;
}

// ---- the update ----

bool AnimatorState::conditions_hold(const AnimatorController::Transition& t) const {
    using Mode = AnimatorController::ConditionMode;
    // All conditions must hold, and an empty list holds, leaving the decision to the exit time.
    // Nothing is changed here: a trigger is cleared only when its transition starts, so a
    // candidate that fails on another condition does not use it up.
    for (const AnimatorController::Condition& c : t.conditions) {
        const Value& v = values_[c.parameter];
        const bool is_int = controller_->parameters()[c.parameter].type == Type::integer;
        bool holds = false;
        switch (c.mode) {
        case Mode::is_true:
        case Mode::trigger:
            holds = v.b;
            break;
        case Mode::is_false:
            holds = !v.b;
            break;
        case Mode::equals:
            holds = is_int ? v.i == c.int_value : v.f == c.float_value;
            break;
        case Mode::not_equal:
            holds = is_int ? v.i != c.int_value : v.f != c.float_value;
            break;
        case Mode::greater:
            holds = is_int ? v.i > c.int_value : v.f > c.float_value;
            break;
        case Mode::less:
            holds = is_int ? v.i < c.int_value : v.f < c.float_value;
            break;
        }
        if (!holds) return false;
    }
    return true;
}

bool AnimatorState::exit_time_reached(const AnimatorController::Transition& t) const {
    if (!t.exit_time) return true;
    const AnimatorController::State& state = controller_->states()[at_.current];
    const double length = state.length();
    const double exit = *t.exit_time;
    const double now = (at_.time + k_time_tolerance) / length;
    // Here the exit time is a threshold: once passed, it stays reached for as long as the state
    // lasts, so conditions that come true later can still use it.
    if (!state.clip || !state.clip->loop || exit >= 1.0) return now >= exit;
    // A looping clip offers an exit time below 1 once per loop: when its fraction passes it.
    const double loop = std::floor(now - exit); // the last loop whose exit point is reached
    if (loop < 0.0) return false;
    // With a 2 s loop and exit 0.5, going from 2.98 s to 3 s gives loop 1 and point 1.5, past the
    // earlier 1.49, so it counts. One update later the earlier time is 3 s and the same point no
    // longer counts.
    const double point = loop + exit;
    const double before = (at_.prev_time + k_time_tolerance) / length;
    // The tolerance puts the window's start just after 0, which would shut out an exit time of 0.
    // Right after entry the start itself therefore counts.
    return point > before || (at_.window_from_entry && point >= at_.prev_time / length);
}

// Returns the first transition that is ready, any-state ones before the state's own, so file order
// is priority within each list.
int AnimatorState::pick_transition() const {
    const auto& all = controller_->transitions();
    for (int index : controller_->any_state_transitions()) {
        const auto& t = all[index];
        // Without the destination test, an any-state transition whose bool stays true would
        // restart its own state again and again.
        if (t.destination != at_.current && conditions_hold(t) && exit_time_reached(t))
            return index;
    }
    for (int index : controller_->states()[at_.current].transitions) {
        const auto& t = all[index];
        if (conditions_hold(t) && exit_time_reached(t)) return index;
    }
    return -1;
}

// Clears the triggers the transition used, so one set_trigger starts one transition. started_
// remembers it for undo_update.
void AnimatorState::start_transition(int index) {
    const AnimatorController::Transition& t = controller_->transitions()[index];
    for (const AnimatorController::Condition& c : t.conditions)
        if (c.mode == AnimatorController::ConditionMode::trigger) values_[c.parameter].b = false;
    started_ = index;
    at_.transition = index;
    at_.transition_elapsed = 0.0;
    // at_.current is still the state being left, so a fraction of 0.25 on a 2 s clip gives 0.5 s;
    // a state without a clip counts as 1 s.
    at_.transition_duration = t.duration_is_fraction
                                  ? t.duration * controller_->states()[at_.current].length()
                                  : t.duration;
    at_.next_time = 0.0;
}

// The window is opened from 0 even if time is already above it, so exit points passed while the
// state was blending in are still seen by the next pick.
void AnimatorState::enter(int state, double time) {
    at_.current = state;
    at_.time = time;
    at_.prev_time = 0.0;
    at_.window_from_entry = true;
    at_.transition = -1;
}

// Returns the root movement for dt, in the clips' local units. There is one snapshot, so
// undo_update goes back to before the latest call that passed undoable as true.
Vec3 AnimatorState::advance(double dt, bool undoable) {
    assert(dt >= 0.0);
    if (undoable) {
        before_ = at_;
        started_ = -1;
    }
    at_.delta_time = dt;
    // A controller without transitions (a crowd's one looping clip) has nothing to pick.
    if (at_.transition < 0 && !controller_->transitions().empty())
        if (const int index = pick_transition(); index >= 0) start_transition(index);

    const auto& states = controller_->states();
    auto velocity_of = [&](int state) {
        return states[state].clip ? states[state].clip->root_velocity : Vec3(0.0f);
    };
    Vec3 velocity = velocity_of(at_.current);

    // Moved up only after the pick, which needed the old window. From here on the window is this
    // step.
    at_.prev_time = at_.time;
    at_.window_from_entry = false;
    at_.time += dt;

    if (at_.transition >= 0) {
        // The step that starts a transition also counts towards it: 0.1 s into a 0.5 s transition
        // gives weight 0.2, so velocities 1 and 3 blend to 1.4.
        at_.transition_elapsed += dt;
        at_.next_time += dt;
        const int destination = controller_->transitions()[at_.transition].destination;
        // A 0 s transition ends in the update that starts it, the destination already playing.
        const double weight = at_.transition_duration > 0.0
                                  ? std::min(1.0, at_.transition_elapsed / at_.transition_duration)
                                  : 1.0;
        velocity = glm::mix(velocity, velocity_of(destination), static_cast<float>(weight));
        // The destination goes on from the time it has already played, not from 0, so its clip
        // does not jump when the blend ends.
        if (at_.transition_elapsed + k_time_tolerance >= at_.transition_duration)
            enter(destination, at_.next_time);
    }

    return velocity * static_cast<float>(dt);
}

void AnimatorState::undo_update() {
    at_ = before_;
    // The transition's conditions all held, so each trigger it consumed was set.
    if (started_ >= 0)
        for (const AnimatorController::Condition& c :
             controller_->transitions()[started_].conditions)
            if (c.mode == AnimatorController::ConditionMode::trigger) values_[c.parameter].b = true;
    // Cleared so that a second undo does not set the same triggers again.
    started_ = -1;
}

// ---- read-outs ----

const std::string& AnimatorState::current_clip_name() const {
    // Static, because the function returns a reference that must outlive the call.
    static const std::string k_none;
    const auto& clip = controller_->states()[at_.current].clip;
    return clip ? clip->name : k_none;
}

bool AnimatorState::is_state(std::string_view name) const {
    const std::string& own = controller_->states()[at_.current].name;
    if (name == own) return true;
    // Accepts the layer path followed by the name as well. The size test comes first, and the
    // parts are compared as views, so no string is built.
    return name.size() == k_layer_path.size() + own.size() && name.starts_with(k_layer_path) &&
           name.substr(k_layer_path.size()) == own;
}

const std::string& AnimatorState::current_state_name() const {
    return controller_->states()[at_.current].name;
}

double AnimatorState::normalized_time() const {
    // Not wrapped: a 2 s loop that has played for 5 s gives 2.5, two full loops and a half.
    return at_.time / controller_->states()[at_.current].length();
}

int AnimatorState::next_state() const {
    return in_transition()
               ? controller_->transitions()[static_cast<size_t>(at_.transition)].destination
               : -1;
}

float AnimatorState::transition_progress() const {
    if (!in_transition() || at_.transition_duration <= 0.0) return 0.0f;
    return static_cast<float>(
        std::clamp(at_.transition_elapsed / at_.transition_duration, 0.0, 1.0));
}

bool AnimatorState::force_state(std::string_view name) {
    const int index = controller_->state_index(name);
    if (index < 0) return false;
    // Drops a running transition and leaves parameters and pending triggers as they are. Forcing
    // the current state restarts it from 0.
    enter(index, 0.0);
    return true;
}

void AnimatorState::reset() {
    const auto& parameters = controller_->parameters();
    // Sized to match the controller's parameters, because their indexes are used on values_
    // directly.
    values_.resize(parameters.size());
    for (std::size_t i = 0; i < parameters.size(); ++i) values_[i] = parameters[i].default_value;
    enter(controller_->default_state(), 0.0);
    at_.delta_position = Vec3(0.0f);
    at_.delta_time = 0.0;
}

} // namespace toni
