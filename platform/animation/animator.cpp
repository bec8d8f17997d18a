#include "platform/animation/animator.h"

#include "platform/animation/animation_system.h"
#include "platform/animation/controller_library.h"
#include "platform/core/behaviour.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

#include <cstdint>
#include <utility>

namespace toni {

void Animator::declare(TypeBuilder<Animator>& type) {
    type.field("controller", &Animator::controller_name)
        .field("apply_root_motion", &Animator::apply_root_motion)
        .field("update_mode", &Animator::update_mode)
        .carry(&Animator::controller_)
        // A scene whose controller cannot be used is refused as it loads, not found out later.
        .file_check([](const Animator& a) -> std::string {
            if (a.controller_name.empty()) return "";
            try {
                ControllerLibrary::shared().get(a.controller_name);
            } catch (const AnimatorControllerError& e) {
                return "controller '" + a.controller_name + "': " + e.what();
            }
            return "";
        });
}

void register_animation_types(Registry& registry) {
    registry.add<Animator>("Animator");
}

void Animator::set_controller(std::shared_ptr<const AnimatorController> controller) {
    settled();
    controller_ = std::move(controller);
    state_.emplace(controller_);
    // Already enabled on an active object, it had nothing to play until now.
    if (is_active_and_enabled() && slot_ < 0) join_system();
}

void Animator::join_system() {
    system_ = world().system<AnimationSystem>();
    if (system_) system_->add(*this);
}

void Animator::on_awake() {
    if (update_mode == "scaled" || update_mode == "unscaled")
        unscaled_ = update_mode == "unscaled";
    else if (!update_mode.empty())
        log_error("Animator on '" + object().name() + "': unknown update mode \"" + update_mode +
                  "\" (scaled or unscaled); the controller's is used");
    // An empty name waits for set_controller; a failing one leaves the animator without a
    // controller (the world logs why).
    if (!controller_ && !controller_name.empty())
        controller_ = ControllerLibrary::shared().get(controller_name);
    if (controller_ && !state_) state_.emplace(controller_);
}

void Animator::on_enable() {
    if (!settled()) return;
    state_->reset();
    join_system();
}

void Animator::on_disable() {
    settled();
    if (system_ && slot_ >= 0) system_->remove(*this);
    system_ = nullptr;
}

// ---- parameters

void Animator::set_bool(std::string_view name, bool value) {
    if (live()) settled()->set_bool(name, value);
}
void Animator::set_int(std::string_view name, int value) {
    if (live()) settled()->set_int(name, value);
}
void Animator::set_float(std::string_view name, float value) {
    if (live()) settled()->set_float(name, value);
}
void Animator::set_trigger(std::string_view name) {
    if (live()) settled()->set_trigger(name);
}
void Animator::reset_trigger(std::string_view name) {
    if (live()) settled()->reset_trigger(name);
}
bool Animator::get_bool(std::string_view name) const {
    const AnimatorState* s = settled();
    return s && s->get_bool(name);
}
int Animator::get_int(std::string_view name) const {
    const AnimatorState* s = settled();
    return s ? s->get_int(name) : 0;
}
float Animator::get_float(std::string_view name) const {
    const AnimatorState* s = settled();
    return s ? s->get_float(name) : 0.0f;
}

// ---- read-outs

const std::string& Animator::current_clip_name() const {
    static const std::string k_none;
    const AnimatorState* s = settled();
    return s ? s->current_clip_name() : k_none;
}
bool Animator::is_state(std::string_view name) const {
    const AnimatorState* s = settled();
    return s && s->is_state(name);
}
double Animator::normalized_time() const {
    const AnimatorState* s = settled();
    return s ? s->normalized_time() : 0.0;
}
Vec3 Animator::delta_position() const {
    const AnimatorState* s = settled();
    return s ? s->delta_position() : Vec3(0.0f);
}
double Animator::delta_time() const {
    const AnimatorState* s = settled();
    return s ? s->delta_time() : 0.0;
}

bool Animator::force_state(std::string_view name) {
    AnimatorState* s = settled();
    return s && s->force_state(name);
}

// ---- the animation phase

namespace {

// Changes whenever the object's world rotation may have: its own transform or an ancestor's.
std::uint64_t pose_version(const SceneObject& o) {
    std::uint64_t v = 0;
    for (const SceneObject* p = &o; p; p = p->parent()) v += p->transform_version();
    return v;
}

} // namespace

void Animator::take_back() const {
    // Nothing that runs between the bulk pass and this animator's turn may see the update
    // early: it is taken back, and the turn plays it afresh.
    auto& self = const_cast<Animator&>(*this);
    self.ahead_ = false;
    self.state_->undo_update();
}

void Animator::evaluate_ahead(double dt, double unscaled_dt) {
    const double step = step_of(dt, unscaled_dt);
    if (step <= 0.0) return;
    const SceneObject& o = object();
    state_->update_turning(step, [&o] { return o.rotation(); });
    ahead_ = true;
    ahead_step_ = step;
    ahead_pose_ = pose_version(o);
}

void Animator::finish_update(double dt, double unscaled_dt) {
    SceneObject& o = object();
    // The object's rotation is read only when the update moves: a still clip turns nothing.
    const auto rotation = [&o] { return o.rotation(); };
    if (ahead_) {
        ahead_ = false;
        if (pose_version(o) != ahead_pose_) { // turned by a hook before its turn
            state_->undo_update();
            state_->update_turning(ahead_step_, rotation, false);
        }
    } else {
        // Touched since the bulk pass, or standing still. Nothing takes this update back.
        const double step = step_of(dt, unscaled_dt);
        if (step <= 0.0) return;
        state_->update_turning(step, rotation, false);
    }

    // The hooks as last found, unless a behaviour joined or left an object since. The object
    // and its other behaviours stay untouched: a crowd's are far apart in memory.
    const World& world = system_->world();
    const std::uint64_t generation = world.behaviours_generation();
    if (generation != hooks_generation_) find_hooks(o, generation);
    bool hooked = false;
    if (hook_count_ < 0) {
        call_hooks_from(o, 0, hooked);
    } else {
        for (int k = 0; k < hook_count_ && slot_ >= 0; ++k) {
            Behaviour& b = *hooks_[k];
            if (!b.enabled() || !b.has_root_motion_hook()) continue;
            hooked = true;
            if (b.started()) World::call_animator_move(b);
            // A hook that added behaviours: the rest as the object has them now.
            if (world.behaviours_generation() != generation) {
                call_hooks_from(o, hook_places_[k] + 1, hooked);
                break;
            }
        }
    }
    if (!hooked && apply_root_motion) o.translate_world(state_->delta_position());
}

void Animator::call_hooks_from(SceneObject& o, std::size_t first, bool& hooked) {
    const auto& behaviours = o.behaviours();
    // By index: a hook may add behaviours, or deactivate the object (then the rest get none).
    for (std::size_t i = first; i < behaviours.size() && slot_ >= 0; ++i) {
        Behaviour& b = *behaviours[i];
        if (!b.enabled() || !b.has_root_motion_hook()) continue;
        hooked = true;
        if (b.started()) World::call_animator_move(b);
    }
}

void Animator::find_hooks(const SceneObject& o, std::uint64_t generation) {
    hooks_generation_ = generation;
    hook_count_ = 0;
    const auto& behaviours = o.behaviours();
    for (std::size_t i = 0; i < behaviours.size(); ++i) {
        if (!(behaviours[i]->frame_hooks() & k_root_motion_hook)) continue;
        if (hook_count_ == k_kept_hooks) {
            hook_count_ = -1;
            return;
        }
        hooks_[hook_count_] = behaviours[i];
        hook_places_[hook_count_++] = static_cast<std::uint32_t>(i);
    }
}

} // namespace toni
