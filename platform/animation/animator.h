#pragma once

#include "platform/animation/animator_state.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace toni {

class AnimationSystem;

// Plays one controller on its scene object. The controller is taken (from the shared library,
// by name) when the object first becomes active; every animation phase then updates it while
// the animator is enabled and its object active. Parameters written while it is not are lost,
// and each activation starts it afresh in its default state with default parameter values.
//
// Root motion: after each update, the root-motion hook of every enabled behaviour of the object
// that has one is called; without such a behaviour, the object is moved by the displacement when
// apply_root_motion is set.
class Animator : public Component {
    // ---- run-time state, first: what each animation phase reads lies together, since a
    // crowd's animators are far apart in memory
    AnimationSystem* system_ = nullptr;
    int slot_ = -1;                // index in the system's list
    int hook_count_ = -1;          // see hooks_
    bool ahead_ = false;           // advanced by this phase's bulk pass, its turn still to come
    std::optional<bool> unscaled_; // the update_mode field, once read; unset: the controller's
    // The object's behaviours whose class may have a root-motion hook, and their places among
    // its behaviours, as they stood at the world's behaviours generation `hooks_generation_`;
    // the rest are never asked. More than fit: hook_count_ < 0, and all are asked.
    static constexpr int k_kept_hooks = 2;
    std::uint64_t hooks_generation_ = ~std::uint64_t{0};
    std::array<Behaviour*, k_kept_hooks> hooks_{};
    std::array<std::uint32_t, k_kept_hooks> hook_places_{};
    double ahead_step_ = 0.0;                              // by this many seconds
    std::uint64_t ahead_pose_ = 0;                         // the object's pose version then
    std::shared_ptr<const AnimatorController> controller_; // set in code or taken at awake
    std::optional<AnimatorState> state_;

public:
    // ---- scene fields
    std::string controller_name;    // "controller": assets/animators/<name>.json
    bool apply_root_motion = false; // "apply_root_motion"
    std::string update_mode; // "update_mode": "scaled", "unscaled", or "" for the controller's

    Animator() = default;

    static void declare(TypeBuilder<Animator>& type);

    // Uses this controller from now on, restarted in its default state (code-built objects;
    // an animator whose controller field is empty waits for this).
    void set_controller(std::shared_ptr<const AnimatorController> controller);
    bool has_controller() const { return state_.has_value(); }

    // ---- parameters (ignored without a controller or while not active and enabled)
    void set_bool(std::string_view name, bool value);
    void set_int(std::string_view name, int value);
    void set_float(std::string_view name, float value);
    void set_trigger(std::string_view name);
    void reset_trigger(std::string_view name);
    bool get_bool(std::string_view name) const;
    int get_int(std::string_view name) const;
    float get_float(std::string_view name) const;

    // ---- read-outs, as of the last animation update
    // The current state's clip on layer 0; empty without a controller or clip.
    const std::string& current_clip_name() const;
    bool is_state(std::string_view name) const;
    double normalized_time() const;
    Vec3 delta_position() const; // world units, the last update's root motion
    double delta_time() const;   // seconds, the last update's delta
    bool uses_unscaled_time() const {
        if (unscaled_) return *unscaled_;
        return controller_ &&
               controller_->update_mode() == AnimatorController::UpdateMode::unscaled;
    }

    // Test hook: the named state becomes current. False without a controller or such a state.
    bool force_state(std::string_view name);
    // The runtime state machine, for tests and tools; nullptr without a controller.
    const AnimatorState* state() const { return settled(); }

protected:
    void on_awake() override;
    void on_enable() override;
    void on_disable() override;

private:
    friend class AnimationSystem;

    bool live() const { return state_ && is_active_and_enabled(); }
    void join_system();
    // The delta this animator plays in a phase: `dt` or `unscaled_dt` by the update mode.
    double step_of(double dt, double unscaled_dt) const {
        return uses_unscaled_time() ? unscaled_dt : dt;
    }
    // One phase in two halves, so that a crowd's controllers advance across threads.
    // evaluate_ahead() advances the state, touching nothing but this animator; finish_update()
    // runs at the animator's turn on the main thread: it replays the update if a hook before
    // it touched the animator or turned its object, then calls the root-motion hooks or moves
    // the object. The phase ends as if each animator had been updated alone at its turn.
    void evaluate_ahead(double dt, double unscaled_dt);
    void finish_update(double dt, double unscaled_dt);
    // The state, with an update made ahead of its turn taken back first; nullptr without one.
    AnimatorState* settled() const {
        if (ahead_) take_back();
        return state_ ? const_cast<AnimatorState*>(&*state_) : nullptr;
    }
    void take_back() const;
    // The root-motion hooks of the object's behaviours, in their order, from behaviour
    // `first` on; sets `hooked` when an enabled one has one.
    void call_hooks_from(SceneObject& o, std::size_t first, bool& hooked);
    // Reads again which of the object's behaviours may have a root-motion hook.
    void find_hooks(const SceneObject& o, std::uint64_t generation);
};

// Makes "Animator" known to scene files.
void register_animation_types(Registry& registry);

} // namespace toni
