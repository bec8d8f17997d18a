#pragma once

#include "game/player/toni_animation.h"
#include "platform/animation/animator.h"
#include "platform/core/behaviour.h"
#include "platform/core/scene_object.h"
#include "platform/input/input_system.h"
#include "tests/support/test_world.h"

#include <functional>
#include <string>

namespace toni::testing {

// A test world with the runtime's services and the player "Toni": its animator on the shipped
// player controller and its sequencer, started and standing in the idle clip.
class PlayerWorld : public TestWorld {
protected:
    PlayerWorld();
    ~PlayerWorld() override;

    Animator& anim() const { return *player->get_component<Animator>(); }
    bool param(const char* name) const { return anim().get_bool(name); }
    const std::string& clip() const { return anim().current_clip_name(); }

    // Device input, taken by the next frame.
    void hold(Key key);
    void release(Key key);
    void touch_joystick(Vec2 deflection);
    void release_joystick();
    void set_scripted_axis(Axis axis, float value);

    // One frame in whose update `action` runs, after the player's tick, as a button's would.
    void act(std::function<void()> action);
    // Frames for `seconds`, calling `each` after every one.
    void run_watching(double seconds, const std::function<void()>& each);

    // The player's facing about the vertical axis, in degrees: 0 along +z, positive clockwise
    // seen from above.
    float yaw() const;

    SceneObject* player = nullptr;
    toni_animation* toni = nullptr;
    InputSystem* input = nullptr;
};

} // namespace toni::testing
