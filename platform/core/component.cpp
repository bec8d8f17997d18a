/*
 * Turns changes of the enabled flag and the object's active state into paired on_enable and
 * on_disable calls, with enabled_notified_ remembering which ran last.
 */
#include "platform/core/component.h"

#include "platform/core/behaviour.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

#include <exception>

namespace toni {

World& Component::world() const {
    return object_->world();
}

void Component::set_enabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    refresh_enabled_state();
}

bool Component::is_active_and_enabled() const {
    return enabled_ && object_ && object_->active_in_hierarchy();
}

void Component::refresh_enabled_state() {
    if (!object_ || !object_->in_scene_) return;
    const bool should = enabled_ && awoken_ && object_->active_in_hierarchy_;
    if (should == enabled_notified_) return;
    // Set before the hook runs, so a nested refresh doesn't repeat it, and a hook that throws
    // still counts as delivered.
    enabled_notified_ = should;
    try {
        if (should)
            on_enable();
        else
            on_disable();
    } catch (const std::exception& e) {
        log_error(std::string("hook failed on '") + object_->name() + "': " + e.what());
    }
    // Queued after on_enable(), even if that threw.
    if (should)
        if (auto* b = dynamic_cast<Behaviour*>(this)) world().queue_start(*b);
}

} // namespace toni
