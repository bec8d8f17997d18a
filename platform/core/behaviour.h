#pragma once

#include "platform/core/component.h"
#include "platform/core/sequence.h"

namespace toni {

class Collider;

// The base of every game behaviour: the per-frame, physics and animation hooks, and the
// timed sequences it owns.
class Behaviour : public Component {
public:
    Behaviour() = default;

    // Runs the sequence's first step at once, up to its first wait. The behaviour owns it:
    // it ends when this behaviour's object is destroyed or deactivated. On an object that is
    // inactive in hierarchy nothing starts (an error line says so).
    void start_sequence(Sequence sequence);

    bool started() const { return started_; }

    // Once, before the first fixed update or update, after the behaviour is enabled.
    virtual void start() {}
    virtual void update() {}
    virtual void fixed_update() {}
    virtual void late_update() {}
    // Delivered to disabled behaviours too. The argument is the other collider.
    virtual void on_trigger_enter(Collider& /*other*/) {}
    virtual void on_trigger_stay(Collider& /*other*/) {}
    virtual void on_trigger_exit(Collider& /*other*/) {}
    // The other side's body object (or its collider's object when it has no body).
    virtual void on_collision_enter(SceneObject& /*other*/) {}
    // A behaviour that overrides this says so, and then moves its object itself.
    virtual bool has_root_motion_hook() const { return false; }
    virtual void on_animator_move() {}

private:
    friend class World;
    bool started_ = false;
    bool start_queued_ = false;
    int live_sequences_ = 0;
};

} // namespace toni
