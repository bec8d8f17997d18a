#pragma once

namespace toni {

class World;

// A world service (physics, navigation, animation, UI, input, audio). The world calls the
// phase methods in frame order; each service does its bulk work there.
class System {
public:
    virtual ~System() = default;

    World& world() const { return *world_; }

    // Inside each fixed step, before the fixed update hooks: answers they will ask for, found in
    // bulk.
    virtual void fixed_planning_phase() {}
    // Inside each fixed step, after the fixed update hooks: simulate dt seconds.
    virtual void fixed_step(double /*dt*/) {}
    // Right after fixed_step: deliver trigger and collision callbacks.
    virtual void after_fixed_step() {}
    // Once per frame before navigation: device input, queued platform callbacks.
    virtual void input_phase() {}
    virtual void navigation_phase(double /*dt*/) {}
    // After navigation, before the update hooks: answers the update pass will ask for, found
    // in bulk.
    virtual void planning_phase() {}
    // After the update hooks: clicks, toggles and other UI events.
    virtual void ui_phase() {}
    virtual void animation_phase(double /*dt*/, double /*unscaled_dt*/) {}
    // After a scene has been built (its objects awake) and after it has been torn down.
    virtual void on_scene_loaded() {}
    virtual void on_scene_unloaded() {}

private:
    friend class World;
    World* world_ = nullptr;
};

} // namespace toni
